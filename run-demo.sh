#!/usr/bin/env bash
# Installs what the programs need, builds the programs and the simulated box (nothing when they
# are up to date) and starts zelvoGDB Setup with a simulated ZELVO9 box on COM1 and the demo
# update files beside the program. Without a display it updates the simulated box from the
# terminal instead. Arguments are passed on to the program.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh --programs
# Configured once; after that the build configures again by itself when a CMakeLists.txt changes.
[ -f build/CMakeCache.txt ] || cmake --preset default >/dev/null
# The programs, the simulated box, and the demo update files that the programs depend on.
cmake --build --preset default -j2 --target zelvogdb-setup zelvogdb-cli zelvo9-sim zelvo9-mkupdates
bin=build/bin

# The simulated box keeps its flash and logic device between runs, as a real box would.
state_dir="${XDG_STATE_HOME:-$HOME/.local/state}/zelvogdb"
mkdir -p "$state_dir"
coproc SIM { exec "$bin/zelvo9-sim" --state "$state_dir/demo-box.state"; }
sim_pid=$SIM_PID
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT
read -r -t 10 pty <&"${SIM[0]}" || { echo "the simulated box did not start" >&2; exit 1; }
export ZELVO_COM1="$pty"
echo "Simulated ZELVO9 box on $pty, as COM1."

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/zelvogdb-setup" "$@"
else
  echo "No display: updating the simulated box from the terminal."
  "$bin/zelvogdb-cli" update --port COM1 --speed 115200 "$@"
fi
