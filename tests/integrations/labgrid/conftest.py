"""What the labgrid driver's tests need: simulated boxes on ptys, ser2net on 127.0.0.1 in front
of them, and labgrid environments written for them. Everything started here is stopped here."""

import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import time

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "integrations", "labgrid"))

try:
    import labgrid  # noqa: F401
    LABGRID = True
except ImportError:
    LABGRID = False

# ctest takes this exit status as "skipped": without labgrid the tests did not run, so they did
# not pass either.
SKIPPED_EXIT_STATUS = 77

START_WAIT_S = 10.0
STOP_WAIT_S = 5.0


def pytest_collection_modifyitems(config, items):
    if LABGRID:
        return
    skip = pytest.mark.skip(reason="labgrid is not installed for this Python (Debian: "
                                   "python3-labgrid; scripts/install-deps.sh)")
    for item in items:
        item.add_marker(skip)


def pytest_sessionfinish(session, exitstatus):
    if not LABGRID and exitstatus == 0:
        session.exitstatus = SKIPPED_EXIT_STATUS


def program(variable, name):
    path = os.environ.get(variable)
    if not path:
        path = os.path.join(SOURCE, "build", "bin", name)
    if not os.access(path, os.X_OK):
        pytest.fail(f"{name} is not built: {path} (set {variable})")
    return path


@pytest.fixture(scope="session")
def cli():
    return program("ZELVO_CLI", "zelvogdb-cli")


@pytest.fixture(scope="session")
def sim_program():
    return program("ZELVO_SIM", "zelvo9-sim")


@pytest.fixture(scope="session")
def update_dir(cli, tmp_path_factory):
    """Small update files of our own (16 KiB of firmware), made by the build's generator."""
    directory = tmp_path_factory.mktemp("updates")
    generator = os.path.join(os.path.dirname(cli), "zelvo9-mkupdates")
    subprocess.run([generator, "--dir", str(directory), "--firmware", "105", "--size", "16384",
                    "--logic", "12"], check=True, stdout=subprocess.DEVNULL, timeout=60)
    return str(directory)


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=STOP_WAIT_S)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=STOP_WAIT_S)
    if process.stdout:
        process.stdout.close()


class Sim:
    """One zelvo9-sim on a pty; `path` is the host's side."""

    def __init__(self, program_path, state, options):
        self.process = subprocess.Popen([program_path, "--state", state] + options,
                                        stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        self.path = self._first_line()

    def _first_line(self):
        deadline = time.monotonic() + START_WAIT_S
        text = b""
        while b"\n" not in text:
            left = deadline - time.monotonic()
            if left <= 0 or self.process.poll() is not None:
                stop(self.process)
                pytest.fail("zelvo9-sim printed no device path")
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 256)
                if not chunk:
                    continue
                text += chunk
        return text.split(b"\n", 1)[0].decode().strip()


@pytest.fixture
def sims(sim_program, tmp_path):
    """Starts simulated boxes: sims(options=[...]) -> Sim."""
    started = []

    def start(options=()):
        sim = Sim(sim_program, str(tmp_path / f"box{len(started)}.state"), list(options))
        started.append(sim)
        return sim

    yield start
    for sim in started:
        stop(sim.process)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listens(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.settimeout(0.5)
        return s.connect_ex(("127.0.0.1", port)) == 0


@pytest.fixture
def ser2net(tmp_path):
    """Starts ser2net on 127.0.0.1 for a device: ser2net(path) -> its port. One client at a time,
    as a lab's ser2net usually lets in."""
    found = shutil.which("ser2net") or shutil.which("ser2net", path="/usr/sbin:/sbin")
    if not found:
        pytest.fail("ser2net is not installed (scripts/install-deps.sh)")
    processes = []

    def start(device):
        port = free_port()
        config = tmp_path / f"ser2net{len(processes)}.yaml"
        config.write_text("%YAML 1.1\n---\n"
                          "connection: &box\n"
                          f"  accepter: telnet(rfc2217),tcp,127.0.0.1,{port}\n"
                          f"  connector: serialdev,{device},9600n81,local\n"
                          "  options:\n    max-connections: 1\n    mdns: false\n")
        process = subprocess.Popen([found, "-n", "-c", str(config), "-P",
                                    str(tmp_path / f"ser2net{len(processes)}.pid")],
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        processes.append(process)
        deadline = time.monotonic() + START_WAIT_S
        while not listens(port):
            if time.monotonic() > deadline or process.poll() is not None:
                pytest.fail(f"ser2net does not listen on 127.0.0.1:{port}")
            time.sleep(0.05)
        return port

    yield start
    for process in processes:
        stop(process)


@pytest.fixture
def environment(tmp_path):
    """Writes a labgrid environment file and loads it: environment(text) -> Environment.
    Each gets its targets cleaned up afterwards."""
    loaded = []

    def load(text):
        from labgrid import Environment
        path = tmp_path / f"env{len(loaded)}.yaml"
        path.write_text(text)
        env = Environment(config_file=str(path))
        loaded.append(env)
        return env

    yield load
    for env in loaded:
        env.cleanup()
