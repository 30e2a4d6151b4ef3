# shellcheck shell=bash disable=SC2154  # linux_bin and sims belong to the script that sources this
# Shell pieces for the scripts that put simulated boxes behind servers on 127.0.0.1. Sourced;
# the caller sets linux_bin (the folder of zelvo9-sim) and keeps an array `sims` of the
# processes it must stop.

# start_sim <out> [zelvo9-sim options...]: starts a simulated box whose output goes to <out>
# and sets sim_pty to the pty it serves, within 5 seconds.
start_sim() {
  local out=$1
  shift
  "$linux_bin/zelvo9-sim" "$@" >"$out" 2>/dev/null &
  sims+=($!)
  for _ in $(seq 50); do
    sim_pty=$(head -n1 "$out" 2>/dev/null || true)
    [ -n "$sim_pty" ] && return 0
    sleep 0.1
  done
  echo "the simulated box did not start" >&2
  exit 1
}

# listening <port>: something listens on 127.0.0.1:<port>.
listening() { grep -qi " 0100007F:$(printf '%04X' "$1") 00000000:0000 0A" /proc/net/tcp; }

# free_port: a TCP port on which nothing of this machine listens or connects.
free_port() {
  local port
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 40000))
    awk 'NR > 1 { print $2 }' /proc/net/tcp /proc/net/tcp6 | grep -qi ":$(printf '%04X' "$port")\$" ||
      { echo "$port"; return 0; }
  done
  return 1
}
