# shellcheck shell=bash
# Sourced by the demo and the tests that run a reference server of their own.

# start_reference_server SERVER WORK [OPTION...]: starts SERVER on a free
# loopback port with WORK/accounts and WORK/store, its output in WORK/server.out
# and WORK/server.err, and sets server_pid and port. When it has not told its
# port within 10 s or has ended, its stderr goes to stderr and the call fails.
start_reference_server() {
  local server=$1 work=$2
  shift 2
  "$server" --accounts "$work/accounts" --port 0 --store "$work/store" "$@" \
    >"$work/server.out" 2>"$work/server.err" &
  server_pid=$!
  port=
  for _ in $(seq 100); do
    port=$(head -n 1 "$work/server.out" 2>/dev/null || true)
    [ -n "$port" ] && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! [[ $port =~ ^[0-9]+$ ]]; then
    cat "$work/server.err" >&2
    return 1
  fi
}
