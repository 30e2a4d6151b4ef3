"""A labgrid driver for a ZELVO9 box: its loader's commands through zelvogdb-cli.

Load it from an environment file with

    imports:
      - zelvo_labgrid

(this folder, integrations/labgrid, on PYTHONPATH) and put a ``ZelvoBoxDriver`` beside the
``NetworkSerialPort`` (an RFC 2217 server such as ser2net) or the local serial port
(``RawSerialPort``, ``USBSerialPort``) the box hangs on. docs/labgrid.md shows a whole file.
"""

import json
import logging
import os
import shutil
import subprocess
import time

import attr

from labgrid.binding import BindingState
from labgrid.driver.common import Driver
from labgrid.factory import target_factory
from labgrid.resource import NetworkSerialPort
from labgrid.step import step
from labgrid.util.proxy import proxymanager

__all__ = ["ZelvoBoxDriver", "ZelvoBoxError"]

# The rates the box's loader takes.
SPEEDS = (9600, 19200, 38400, 57600, 115200)

# How long a released console may take to connect again.
REACTIVATE_WAIT_S = 5.0

# transmit()'s values and the options that carry them.
TRANSMIT_OPTIONS = {
    "ip": "--ip",
    "mask": "--mask",
    "gateway": "--gateway",
    "config_host": "--config-host",
    "config_file": "--config-file",
}


class ZelvoBoxError(Exception):
    """A command that did not pass: ``cause`` says why, ``result`` is the front end's result
    line (empty when it printed none), ``exit_code`` its exit status."""

    def __init__(self, message, cause="", result=None, exit_code=None):
        super().__init__(message)
        self.cause = cause
        self.result = result or {}
        self.exit_code = exit_code


@target_factory.reg_driver
@attr.s(eq=False)
class ZelvoBoxDriver(Driver):
    """Runs the ZELVO9 box's commands (info, update, erase, transmit) with the terminal front end
    on the port the bound resource names.

    Args:
        cli (str): the terminal front end, a path or a name on PATH (default ``zelvogdb-cli``)
        update_dir (str): where the update files lie (default: beside the front end)
        timeout (float): seconds one command may take before it is stopped (default 900)
        release_console (bool): a console driver active on the same port (ser2net lets one client
            in at a time) is deactivated for the command and activated again after it; with
            False the command is refused instead, naming that driver (default True)
    """

    bindings = {"port": {"SerialPort", "NetworkSerialPort"}}

    cli = attr.ib(default="zelvogdb-cli", validator=attr.validators.instance_of(str))
    update_dir = attr.ib(default=None,
                         validator=attr.validators.optional(attr.validators.instance_of(str)))
    timeout = attr.ib(default=900.0, converter=float)
    release_console = attr.ib(default=True, validator=attr.validators.instance_of(bool))

    def __attrs_post_init__(self):
        super().__attrs_post_init__()
        self.logger = logging.getLogger(f"{self}({self.target})")
        self._program = None

    def on_activate(self):
        program = shutil.which(self.cli) if os.sep not in self.cli else self.cli
        if not program or not os.access(program, os.X_OK):
            raise ZelvoBoxError(f"the terminal front end {self.cli!r} is not found or not "
                                "executable: give the driver's 'cli' its path")
        if self.port.speed not in SPEEDS:
            raise ZelvoBoxError(f"the port's speed {self.port.speed} is none the box takes: "
                                f"{', '.join(str(s) for s in SPEEDS)}")
        if isinstance(self.port, NetworkSerialPort) and self.port.protocol != "rfc2217":
            raise ZelvoBoxError(f"the network port's protocol is {self.port.protocol!r}: the box "
                                "is reached through an RFC 2217 server only (protocol: rfc2217)")
        self._program = program

    def on_deactivate(self):
        self._program = None

    # The commands.

    @Driver.check_active
    @step(title="info")
    def info(self):
        """Connects and reads the box's identity. Returns the result line's fields with the
        identity's under "identity" (serial_number, mac_address, the versions)."""
        return self._run("info", [])

    @Driver.check_active
    @step(title="update", args=["fast", "verify"])
    def update(self, fast=False, verify=True):
        """Writes the newest firmware and logic update files into the box; ``fast`` programs the
        firmware in large blocks, ``verify`` reads it back and compares."""
        extra = []
        if fast:
            extra.append("--fast")
        if verify:
            extra.append("--verify")
        return self._run("update", extra)

    @Driver.check_active
    @step(title="erase")
    def erase(self):
        """Erases the box's flash and its logic device (the question is answered Yes)."""
        return self._run("erase", ["--yes"])

    @Driver.check_active
    @step(title="transmit", args=["values"])
    def transmit(self, values):
        """Writes the network setup record: ``values`` maps ip, mask, gateway, config_host and
        config_file to their texts (ip is needed; the others default to the box's defaults)."""
        if not isinstance(values, dict):
            raise TypeError("transmit() takes a dict of ip, mask, gateway, config_host, "
                            "config_file")
        unknown = sorted(set(values) - set(TRANSMIT_OPTIONS))
        if unknown:
            raise ValueError(f"transmit(): unknown value(s) {', '.join(unknown)}; known: "
                             f"{', '.join(TRANSMIT_OPTIONS)}")
        extra = []
        for key, option in TRANSMIT_OPTIONS.items():
            if key in values and values[key] is not None:
                extra += [option, str(values[key])]
        return self._run("transmit", extra)

    # What the commands share.

    def port_name(self):
        """The port as the terminal front end takes it."""
        if isinstance(self.port, NetworkSerialPort):
            host, port = proxymanager.get_host_and_port(self.port)
            return f"rfc2217://{host}:{port}"
        return self.port.port

    def _holders(self):
        """The other drivers active on this port: a console keeps an RFC 2217 server's only
        connection (and a local port's exclusive open) for as long as it is active."""
        holders = []
        for driver in self.target.drivers:
            if driver is self or driver.state is not BindingState.active:
                continue
            if any(getattr(driver, name, None) is self.port for name in driver.bindings):
                holders.append(driver)
        return holders

    def _run(self, command, extra):
        holders = self._holders()
        if holders and not self.release_console:
            names = ", ".join(type(d).__name__ for d in holders)
            raise ZelvoBoxError(f"{command}: {names} holds {self.port_name()}: deactivate it "
                                "first, or let the driver release it (release_console: true)")
        for driver in holders:
            self.logger.info("releasing %s for %s on %s", driver, command, self.port_name())
            self.target.deactivate(driver)
        try:
            return self._run_front_end(command, extra)
        finally:
            for driver in holders:
                self._reactivate(driver)

    def _reactivate(self, driver):
        """Activates a released driver again. The server may take a moment to notice that the
        front end has closed its connection: a refused activation is tried again for a while."""
        deadline = time.monotonic() + REACTIVATE_WAIT_S
        while True:
            try:
                self.target.activate(driver)
                return
            except Exception:  # pylint: disable=broad-except
                if time.monotonic() >= deadline:
                    raise
                time.sleep(0.1)

    def _run_front_end(self, command, extra):
        args = [self._program, command, "--port", self.port_name(), "--speed",
                str(self.port.speed), "--json"] + extra
        environment = dict(os.environ)
        if self.update_dir is not None:
            environment["ZELVO_UPDATE_DIR"] = self.update_dir
        self.logger.debug("running %s", args)
        try:
            finished = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True,
                                      env=environment, timeout=self.timeout, check=False)
        except subprocess.TimeoutExpired as expired:
            raise ZelvoBoxError(f"{command} on {self.port_name()} did not end within "
                                f"{self.timeout:g} s and was stopped",
                                cause="timeout") from expired
        return self._outcome(command, finished)

    def _outcome(self, command, finished):
        events = []
        for line in finished.stdout.decode("utf-8", "replace").splitlines():
            try:
                event = json.loads(line)
            except ValueError:
                continue
            if isinstance(event, dict):
                events.append(event)
        # The result line comes also when the command fails: read it whatever the exit status.
        results = [e for e in events if e.get("event") == "result"]
        if not results:
            stderr = finished.stderr.decode("utf-8", "replace").strip()
            raise ZelvoBoxError(f"{command} on {self.port_name()} gave no result line "
                                f"(exit status {finished.returncode}): {stderr[-2000:]}",
                                cause=stderr[-2000:], exit_code=finished.returncode)
        result = dict(results[-1])
        identities = [e for e in events if e.get("event") == "identity"]
        if identities:
            result["identity"] = identities[-1]
        result["messages"] = [e.get("text", "") for e in events if e.get("event") == "message"]
        if not result.get("passed") or finished.returncode != 0:
            cause = result.get("cause") or result.get("status") or "it failed"
            raise ZelvoBoxError(f"{command} on {self.port_name()} failed: {cause}", cause=cause,
                                result=result, exit_code=finished.returncode)
        return result
