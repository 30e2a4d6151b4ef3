#!/usr/bin/env bash
# Times a whole update from the terminal front end against the simulated box, pacing its replies
# at the line rate, once for each way a box may fill its replies' sequence bits and flag, and
# counts the frames the host sent. Every box must take the echoing box's time (within 2 %) with
# its number of sends. The figures are in docs/reliability.md.
#   scripts/reply-header-figures.sh [build dir] [rate]
set -euo pipefail
build=${1:-build}
rate=${2:-115200}
bin="$build/bin"
for program in zelvo9-sim zelvogdb-cli zelvo9-mkupdates; do
  [ -x "$bin/$program" ] || { echo "no $bin/$program: build first" >&2; exit 2; }
done

work=$(mktemp -d)
sim_pid=""
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$bin/zelvo9-mkupdates" --dir "$work/updates" --firmware 105 --logic 12 >/dev/null

modes=(echo zero echo-some counter constant:D0 constant:50 random fixed-on-failure)
printf '%-18s %9s %7s %9s  %s\n' "reply header" "seconds" "sends" "vs echo" "result"
echo_seconds=""
echo_sends=""
worst=0
for mode in "${modes[@]}"; do
  coproc SIM { exec "$bin/zelvo9-sim" --pace --reply-header "$mode"; }
  sim_pid=$SIM_PID
  read -r -t 10 pty <&"${SIM[0]}" || { echo "the simulated box did not start" >&2; exit 2; }
  start=$(date +%s.%N)
  status=0
  ZELVO_UPDATE_DIR="$work/updates" "$bin/zelvogdb-cli" update --port "$pty" --speed "$rate" \
    --trace >"$work/out" 2>"$work/trace" || status=$?
  end=$(date +%s.%N)
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  sim_pid=""
  seconds=$(echo "$end - $start" | bc -l)
  sends=$(grep -c ' -> 10 02' "$work/trace" || true)
  result=$(grep -o 'Updating firmware and logic [a-z]*!' "$work/out" | tail -n1)
  [ "$status" -eq 0 ] || result="$result (exit status $status)"
  if [ -z "$echo_seconds" ]; then
    echo_seconds=$seconds
    echo_sends=$sends
  fi
  ratio=$(echo "$seconds / $echo_seconds" | bc -l)
  printf '%-18s %9.2f %7d %9.3f  %s\n' "$mode" "$seconds" "$sends" "$ratio" "$result"
  if [ "$sends" -ne "$echo_sends" ] || [ "$status" -ne 0 ]; then worst=1; fi
  if [ "$(echo "$ratio > 1.02" | bc -l)" -eq 1 ]; then worst=1; fi
done
exit "$worst"
