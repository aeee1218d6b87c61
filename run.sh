#!/usr/bin/env bash
# Builds everything, starts the filter simulator on a loopback port and runs Quenvar set to
# connect to it for this run only (the stored connection settings stay as they are). Press
# "Connect to device", then open "Device parameters" to see live values. The simulator stops
# when Quenvar ends. Extra arguments go to quenvar.
source "$(dirname "$0")/scripts/common.sh"
"$QUENVAR_ROOT/setup.sh"
bin="$QUENVAR_ROOT/build/bin"

display=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    echo "quenvar: no display (DISPLAY and WAYLAND_DISPLAY are empty): running on a virtual X server, nothing will be seen" >&2
    display=(xvfb-run -a)
  else
    fail "no display: DISPLAY and WAYLAND_DISPLAY are empty. Start this from a desktop session (or install xvfb to run without one)."
  fi
fi

sim_output=$(mktemp)
"$bin/quenvar-sim" --tcp 127.0.0.1:0 >"$sim_output" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; rm -f "$sim_output"' EXIT

for _ in $(seq 1 100); do
  grep -qx ready "$sim_output" && break
  kill -0 "$sim_pid" 2>/dev/null || fail "the simulator ended before it was ready"
  sleep 0.1
done
grep -qx ready "$sim_output" || fail "the simulator did not become ready"
endpoint=$(sed -n 's/^tcp //p' "$sim_output" | head -n 1)
[ -n "$endpoint" ] || fail "the simulator did not say where it listens"
echo "quenvar: simulator on $endpoint; press \"Connect to device\" in Quenvar"

"${display[@]}" "$bin/quenvar" --connect-tcp "$endpoint" "$@"
