#!/usr/bin/python3
"""Updates many simulated boxes at once with the terminal front end and measures how it scales.

For each number of boxes (and each way of writing the firmware) it starts that many
`zelvo9-sim --pace` on ptys (or behind one ser2net on 127.0.0.1 for --ser2net), runs one
`zelvogdb-cli update --port p1,p2,...` over all of them, and reports:
  - the wall time, and its ratio to one box's (same way, same line); beside it the longest time
    a box's own run reported (its result's elapsed_ms), so that what the boxes share on the
    line and what starting and gathering them costs can be told apart;
  - the CPU of the front end (the parent and its per-box processes) as a share of one core, and
    apart from it the simulated boxes' CPU;
  - the peak memory: the sum of every front-end process's peak resident size (VmHWM), and the
    boxes' the same way;
  - whether every box's flash and logic device equal those of a single uninterrupted update.
Standard library only; not a test (docs/benchmark.md has the figures).

  scripts/scale-benchmark.py [--build DIR] [--counts 1,8,32,64] [--ser2net 16] [--size BYTES]
                             [--rate 115200] [--modes standard,fast]
"""

import argparse
import json
import os
import resource
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

START_WAIT_S = 10.0
STOP_WAIT_S = 10.0
RUN_WAIT_S = 1800.0
SAMPLE_S = 0.05


def fail(text):
    print(f"scale-benchmark: {text}", file=sys.stderr)
    sys.exit(2)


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


def first_line(process):
    deadline = time.monotonic() + START_WAIT_S
    text = b""
    while b"\n" not in text:
        left = deadline - time.monotonic()
        if left <= 0 or process.poll() is not None:
            return None
        ready, _, _ = select.select([process.stdout], [], [], left)
        if ready:
            text += os.read(process.stdout.fileno(), 256)
    return text.split(b"\n", 1)[0].decode().strip()


def status_kib(pid, field):
    try:
        with open(f"/proc/{pid}/status", encoding="ascii", errors="replace") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children_of(pid):
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children", encoding="ascii") as children:
                found += [int(c) for c in children.read().split()]
    except OSError:
        pass
    return found


class PeakSampler(threading.Thread):
    """Keeps the highest VmHWM seen for every process of a tree while it runs."""

    def __init__(self, root):
        super().__init__(daemon=True)
        self.root = root
        self.peaks = {}
        self.done = threading.Event()

    def run(self):
        while not self.done.is_set():
            pending = [self.root]
            while pending:
                pid = pending.pop()
                hwm = status_kib(pid, "VmHWM")
                if hwm:
                    self.peaks[pid] = max(self.peaks.get(pid, 0), hwm)
                pending += children_of(pid)
            self.done.wait(SAMPLE_S)

    def total_kib(self):
        return sum(self.peaks.values())


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listens(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.settimeout(0.5)
        return s.connect_ex(("127.0.0.1", port)) == 0


def start_ser2net(work, devices):
    program = shutil.which("ser2net") or shutil.which("ser2net", path="/usr/sbin:/sbin")
    if not program:
        fail("ser2net is not installed (scripts/install-deps.sh)")
    ports = []
    config = "%YAML 1.1\n---\n"
    for n, device in enumerate(devices):
        port = free_port()
        while port in ports:
            port = free_port()
        ports.append(port)
        config += (f"connection: &box{n}\n"
                   f"  accepter: telnet(rfc2217),tcp(nodelay),127.0.0.1,{port}\n"
                   f"  connector: serialdev,{device},9600n81,local\n"
                   "  options:\n    max-connections: 1\n    mdns: false\n"
                   "    chardelay: false\n")
    path = os.path.join(work, "ser2net.yaml")
    with open(path, "w", encoding="ascii") as f:
        f.write(config)
    process = subprocess.Popen([program, "-n", "-c", path, "-P",
                                os.path.join(work, "ser2net.pid")],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + START_WAIT_S
    for port in ports:
        while not listens(port):
            if time.monotonic() > deadline or process.poll() is not None:
                stop(process)
                fail(f"ser2net does not listen on 127.0.0.1:{port}")
            time.sleep(0.05)
    return process, [f"rfc2217://127.0.0.1:{p}" for p in ports]


def cpu_seconds(usage):
    return usage.ru_utime + usage.ru_stime


def run(args, work, updates, count, mode, network):
    """One update of `count` boxes at once; returns its figures."""
    run_dir = tempfile.mkdtemp(prefix=f"{mode}-{count}-", dir=work)
    sims = []
    ser2net = None
    try:
        for n in range(count):
            sim = subprocess.Popen([os.path.join(args.bin, "zelvo9-sim"), "--pace", "--state",
                                    os.path.join(run_dir, f"box{n}.state")],
                                   stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
            sims.append(sim)
            path = first_line(sim)
            if path is None:
                fail("a simulated box did not start")
            sim.path = path
        ports = [s.path for s in sims]
        if network:
            ser2net, ports = start_ser2net(run_dir, ports)
        command = [os.path.join(args.bin, "zelvogdb-cli"), "update", "--port", ",".join(ports),
                   "--speed", str(args.rate), "--json"]
        if mode == "fast":
            command.append("--fast")
        environment = dict(os.environ, ZELVO_UPDATE_DIR=updates)
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic()
        cli = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, env=environment)
        sampler = PeakSampler(cli.pid)
        sampler.start()
        try:
            output, _ = cli.communicate(timeout=RUN_WAIT_S)
        except subprocess.TimeoutExpired:
            cli.kill()
            output, _ = cli.communicate()
            fail(f"{count} boxes ({mode}): the update did not end within {RUN_WAIT_S:g} s")
        wall = time.monotonic() - start
        sampler.done.set()
        sampler.join()
        # The boxes are not reaped yet: the children's usage so far is the front end's alone.
        after_cli = resource.getrusage(resource.RUSAGE_CHILDREN)
        sim_peak = sum(status_kib(s.pid, "VmHWM") for s in sims)
        if ser2net:
            sim_peak += status_kib(ser2net.pid, "VmHWM")
            stop(ser2net)
        for sim in sims:
            stop(sim)  # saves the box's state
        after_sims = resource.getrusage(resource.RUSAGE_CHILDREN)
        states = []
        for n in range(count):
            with open(os.path.join(run_dir, f"box{n}.state"), "rb") as f:
                states.append(f.read())
        # Each box's own time from its result (the parent's summary carries no port).
        box_ms = []
        for line in output.decode("utf-8", "replace").splitlines():
            try:
                event = json.loads(line)
            except ValueError:
                continue
            if isinstance(event, dict) and event.get("event") == "result" and event.get("port"):
                box_ms.append(event.get("elapsed_ms", 0))
        return {
            "box_max": max(box_ms, default=0) / 1000,
            "count": count,
            "mode": mode + (" ser2net" if network else ""),
            "passed": cli.returncode == 0,
            "output": output.decode("utf-8", "replace"),
            "wall": wall,
            "cli_cpu": cpu_seconds(after_cli) - cpu_seconds(before),
            "sim_cpu": cpu_seconds(after_sims) - cpu_seconds(after_cli),
            "cli_peak_kib": sampler.total_kib(),
            "cli_processes": len(sampler.peaks),
            "sim_peak_kib": sim_peak,
            "states": states,
        }
    finally:
        if ser2net:
            stop(ser2net)
        for sim in sims:
            stop(sim)
        shutil.rmtree(run_dir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", 1)[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--counts", default="1,8,32,64")
    parser.add_argument("--ser2net", type=int, default=16,
                        help="boxes behind ser2net on loopback (0: none)")
    parser.add_argument("--size", type=int, default=32768, help="firmware data bytes")
    parser.add_argument("--rate", type=int, default=115200)
    parser.add_argument("--modes", default="standard,fast")
    args = parser.parse_args()
    args.bin = os.path.join(args.build, "bin")
    for program in ("zelvo9-sim", "zelvogdb-cli", "zelvo9-mkupdates"):
        if not os.access(os.path.join(args.bin, program), os.X_OK):
            fail(f"no {args.bin}/{program}: build first")
    counts = [int(c) for c in args.counts.split(",") if c]
    modes = [m for m in args.modes.split(",") if m]
    if not counts or any(c < 1 for c in counts) or not set(modes) <= {"standard", "fast"}:
        fail("--counts takes numbers of boxes, --modes standard and/or fast")

    work = tempfile.mkdtemp(prefix="zelvo-scale-")
    try:
        updates = os.path.join(work, "updates")
        subprocess.run([os.path.join(args.bin, "zelvo9-mkupdates"), "--dir", updates,
                        "--firmware", "105", "--size", str(args.size), "--logic", "12"],
                       check=True, stdout=subprocess.DEVNULL)
        plan = [(c, m, False) for m in modes for c in counts]
        if args.ser2net:
            plan = [(1, "standard", True), (args.ser2net, "standard", True)] + plan
        # The reference flash: one box, one standard update, nothing else running.
        reference = run(args, work, updates, 1, "standard", False)
        if not reference["passed"]:
            print(reference["output"])
            fail("the single reference update failed")
        print(f"firmware {args.size} data bytes, logic 0.12, {args.rate} baud; "
              f"{os.cpu_count()} cores")
        print(f"{'boxes':>5} {'way':<16} {'wall s':>8} {'x one':>6} {'box s':>7} {'cli cpu':>8} "
              f"{'sims cpu':>8} {'cli peak MiB':>12} {'sims MiB':>9} {'flash':>6} passed")
        single = {}
        worst_ok = True
        for count, mode, network in plan:
            figures = run(args, work, updates, count, mode, network)
            key = figures["mode"]
            if count == 1:
                single[key] = figures["wall"]
            ratio = figures["wall"] / single[key] if key in single else float("nan")
            same = sum(s == reference["states"][0] for s in figures["states"])
            ok = figures["passed"] and same == count
            worst_ok &= ok
            print(f"{count:>5} {key:<16} {figures['wall']:>8.2f} {ratio:>6.3f} "
                  f"{figures['box_max']:>7.2f} "
                  f"{figures['cli_cpu'] / figures['wall']:>8.3f} "
                  f"{figures['sim_cpu'] / figures['wall']:>8.3f} "
                  f"{figures['cli_peak_kib'] / 1024:>12.1f} {figures['sim_peak_kib'] / 1024:>9.1f} "
                  f"{same:>3}/{count:<3}{'yes' if figures['passed'] else 'NO'}", flush=True)
            if not figures["passed"]:
                print(figures["output"][-3000:])
        return 0 if worst_ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
