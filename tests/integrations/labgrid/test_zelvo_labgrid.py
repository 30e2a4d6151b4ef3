"""The labgrid driver against simulated boxes: through ser2net as a lab reaches them, and on a
local serial port; what it returns, how it fails, and a console that holds the port."""

import subprocess

import pytest


NETWORK_ENV = """
imports:
  - zelvo_labgrid
targets:
  main:
    resources:
      NetworkSerialPort:
        host: 127.0.0.1
        port: {port}
        speed: 115200
    drivers:
{console}      ZelvoBoxDriver:
        cli: {cli}
        update_dir: {updates}
        release_console: {release}
"""

LOCAL_ENV = """
imports:
  - zelvo_labgrid
targets:
  main:
    resources:
      RawSerialPort:
        port: {path}
        speed: {speed}
    drivers:
      ZelvoBoxDriver:
        cli: {cli}
        update_dir: {updates}
"""


class Lab:
    """Environments for boxes, each box updated from the small update files."""

    def __init__(self, environment, cli, updates):
        self.environment = environment
        self.cli = cli
        self.updates = updates

    def network_box(self, port, console=False, release=True):
        env = self.environment(NETWORK_ENV.format(
            port=port, cli=self.cli, updates=self.updates, release=str(release).lower(),
            console="      SerialDriver: {}\n" if console else ""))
        return env.get_target("main")

    def local_box(self, path, speed=115200, cli=None):
        env = self.environment(LOCAL_ENV.format(path=path, cli=cli or self.cli, speed=speed,
                                                updates=self.updates))
        return env.get_target("main")


@pytest.fixture
def lab(environment, cli, update_dir):
    return Lab(environment, cli, update_dir)


def test_each_command_through_ser2net_returns_the_front_ends_result(lab, sims,
                                                                     ser2net):
    from zelvo_labgrid import ZelvoBoxDriver
    sim = sims()
    target = lab.network_box(ser2net(sim.path))
    box = target.get_driver(ZelvoBoxDriver)
    assert box.port_name().startswith("rfc2217://127.0.0.1:")

    before = box.info()
    assert before["passed"] is True and before["exit_code"] == 0
    assert before["command"] == "info"
    assert before["identity"]["serial_number"] == "12345678"
    assert before["identity"]["update_needed"] is True, "a new box holds no firmware"

    updated = box.update(fast=False, verify=True)
    assert updated["passed"] is True and updated["command"] == "update"
    after = box.info()["identity"]
    assert after["firmware_current"] == after["firmware_newest"]
    assert after["logic_current"] == after["logic_newest"]
    assert after["update_needed"] is False

    sent = box.transmit({"ip": "10.1.2.3", "mask": "255.255.0.0", "gateway": "10.1.0.1",
                         "config_host": "10.1.0.2", "config_file": "lab.cfg"})
    assert sent["passed"] is True and sent["command"] == "transmit"

    erased = box.erase()
    assert erased["passed"] is True
    assert box.info()["identity"]["update_needed"] is True, "the erase took the firmware"


def test_a_local_port_and_two_environments_in_one_process(lab, sims):
    from zelvo_labgrid import ZelvoBoxDriver
    first = lab.local_box(sims().path).get_driver(ZelvoBoxDriver)
    second = lab.local_box(sims(["--serial", "87654321"]).path,
                       speed=57600).get_driver(ZelvoBoxDriver)
    assert second.update(fast=True, verify=True)["passed"] is True
    assert first.info()["identity"]["serial_number"] == "12345678"
    assert first.info()["identity"]["update_needed"] is True, "the other box was updated"
    assert second.info()["identity"]["serial_number"] == "87654321"
    assert second.info()["identity"]["update_needed"] is False


def test_a_failed_command_raises_with_the_front_ends_cause(lab, sims):
    from zelvo_labgrid import ZelvoBoxError, ZelvoBoxDriver
    missing = lab.local_box("/dev/zelvo-no-such-port").get_driver(ZelvoBoxDriver)
    with pytest.raises(ZelvoBoxError) as failed:
        missing.info()
    assert "/dev/zelvo-no-such-port" in failed.value.cause
    assert "does not exist" in failed.value.cause
    assert failed.value.exit_code == 3
    assert failed.value.result["passed"] is False
    assert failed.value.cause in str(failed.value)

    box = lab.local_box(sims().path).get_driver(ZelvoBoxDriver)
    with pytest.raises(ZelvoBoxError) as refused:
        box.transmit({"ip": "10.1.2.300"})
    assert refused.value.exit_code == 2
    assert "--ip takes a dotted IPv4 address" in refused.value.cause
    with pytest.raises(ValueError, match="unknown value"):
        box.transmit({"address": "10.1.2.3"})
    with pytest.raises(ZelvoBoxError, match="no result line"):
        lab.local_box(sims().path, cli="/bin/false").get_driver(ZelvoBoxDriver).info()


def test_a_console_on_the_same_port_is_released_for_the_command(lab, cli, sims,
                                                                 ser2net):
    from labgrid.binding import BindingState
    from labgrid.driver import SerialDriver
    from zelvo_labgrid import ZelvoBoxError, ZelvoBoxDriver
    port = ser2net(sims().path)

    target = lab.network_box(port, console=True)
    console = target.get_driver(SerialDriver)
    box = target.get_driver(ZelvoBoxDriver, activate=False)
    target.activate(box)
    assert console.state is BindingState.active
    # ser2net lets one client in: while the console is connected the front end gets nowhere.
    held = subprocess.run([cli, "info", "--port", box.port_name(), "--speed", "115200", "--json"],
                          capture_output=True, timeout=120, check=False)
    assert held.returncode != 0
    assert box.info()["passed"] is True
    assert console.state is BindingState.active, "the console is back after the command"
    target.deactivate(console)

    target = lab.network_box(port, console=True, release=False)
    console = target.get_driver(SerialDriver)
    box = target.get_driver(ZelvoBoxDriver)
    with pytest.raises(ZelvoBoxError, match="SerialDriver holds rfc2217://127.0.0.1"):
        box.erase()
    target.deactivate(console)
    assert box.info()["identity"]["update_needed"] is True, "the erase was not run"
