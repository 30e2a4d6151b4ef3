#!/bin/sh
# The full power-cut sweep: Update, fast Update, Erase and Transmit on the simulated box, the
# power cut after every single request, each followed by a second run from a new connection.
# CI runs a sample of the same cut points (ctest -R PowerCut); this runs them all.
#
#   scripts/cut-sweep.sh              # firmware of 16 KiB
#   scripts/cut-sweep.sh 204800       # firmware of 200 KiB (every one of its ~6800 requests)
#
# Builds build/ (RelWithDebInfo) when needed. Exits non-zero when any cut point fails.
set -eu
cd "$(dirname "$0")/.."
bytes="${1:-16384}"
case "$bytes" in
  '' | *[!0-9]*) echo "usage: $0 [FIRMWARE_BYTES]" >&2; exit 2 ;;
esac
if [ -f /root/.zelvo-env ]; then . /root/.zelvo-env; fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target reliability_power_cut_test -j2 >/dev/null
start=$(date +%s)
ZELVO_CUT_SWEEP=full ZELVO_CUT_SWEEP_FIRMWARE_BYTES="$bytes" \
  build/tests/reliability/reliability_power_cut_test --gtest_brief=1
echo "full sweep: $(( $(date +%s) - start )) s"
