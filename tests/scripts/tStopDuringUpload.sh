#!/usr/bin/env bash
# The wizard itself on an X server of its own (Xvfb), driven by the keyboard
# (xdotool) against the reference server slowed to 2 MiB/s: Enter on "Daten
# übertragen", the login, then Escape in the main window during an upload asks
# whether to stop; after "Ja" the transfer in progress still ends, nothing
# after it is sent, and the program is gone within a second of that end.
# usage: tStopDuringUpload.sh BINARY_DIR
set -uo pipefail
bin=$1
allowed_ms=1000
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: no $tool (scripts/install-deps)"; exit 77; }
done

dir=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  echo "--- journal"; cat "$dir/store/requests.log" 2>/dev/null
  echo "--- program"; cat "$dir/program.err" 2>/dev/null
  exit 1
}
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
journal_lines() { wc -l <"$dir/store/requests.log" 2>/dev/null || echo 0; }
at_least_lines() { [ "$(journal_lines)" -ge "$1" ]; }
focused_is() { [ "$(xdotool getwindowfocus getwindowname 2>/dev/null)" = "$1" ]; }
windows_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
two_windows_named() { [ "$(windows_named "$1")" -ge 2 ]; }

cd "$dir" || exit 1
mkdir -p run tmp wine store
chmod 700 run
"$bin/tools/sample/nivora-make-sample" --customers 3 --orders 900 --vendors 5 --products 800 --inventories 4 \
  sample >/dev/null || fail "no sample"
printf 'geheim\n' | "$bin/server/nivora-migration-server" --add-account accounts anna || fail "no account"
"$bin/server/nivora-migration-server" --accounts accounts --port 0 --store store --rate-kib 2048 >port 2>server.err &
pids+=($!)
wait_for 100 test -s port || fail "the server told no port"
port=$(head -1 port)
printf '[config]\r\nmodname=custom_aw\r\nurl=http://127.0.0.1:%s/index.php/migration\r\npublicurl=http://127.0.0.1:%s/index.php\r\nmodules=extart,templates,inventory,archive\r\n[strings]\r\nappname=Ardenwald Brisko\r\nshortappname=Brisko\r\nappnameonline=Brisko Online\r\n' \
  "$port" "$port" >config.ini

exec 3>display
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 2>xvfb.err &
pids+=($!)
exec 3>&-
wait_for 100 test -s display || fail "Xvfb told no display"
DISPLAY=":$(tr -d '\n' <display)"
export DISPLAY

env -u http_proxy -u HTTP_PROXY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$dir/run" WINEPREFIX="$dir/wine" \
  TMPDIR="$dir/tmp" APPDATA="$dir/sample/appdata" NIVORA_REGISTRY="$dir/sample/user.reg" \
  NIVORA_MIGRATION_CONFIG="$dir/config.ini" "$bin/app/nivora-migration" >program.out 2>program.err &
program=$!
pids+=("$program")
main="Ardenwald Brisko Migration"
wait_for 200 focused_is "$main" || fail "the main window did not take the keyboard"

# Enter presses "Daten übertragen"; the login prompt comes with the keyboard.
xdotool key Return
wait_for 100 focused_is "Login" || fail "no login prompt"
xdotool type --delay 10 anna
xdotool key Tab
xdotool type --delay 10 geheim
xdotool key Return
# Login, foreign articles and templates have gone: the inventory (5 MB) is on its way.
wait_for 200 at_least_lines 3 || fail "the run did not get to the inventory"
[ "$(journal_lines)" -eq 3 ] || fail "the slow link is not slow"

# Escape in the main window asks; "Ja" stops the run.
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name "^$main\$" | head -1)"
xdotool key Escape
wait_for 50 two_windows_named "$main" || fail "no question when the main window closes during the run"
kill -0 "$program" 2>/dev/null || fail "the program ended without asking"
xdotool key alt+j

# The upload in progress ends (the server's journal line), then the program is gone.
ended=""
gone=""
for ((i = 0; i < 3000; i++)); do
  now=$(date +%s%N)
  [ -z "$ended" ] && at_least_lines 4 && ended=$now
  if ! kill -0 "$program" 2>/dev/null; then
    gone=$now
    break
  fi
  sleep 0.01
done
[ -n "$gone" ] || fail "the program still runs 30 s after the stop"
[ -n "$ended" ] || fail "the upload in progress did not end on the server"
wait "$program"
status=$?
after=$(((gone - ended) / 1000000))
echo "the program was gone ${after} ms after the transfer in progress had ended (exit code $status)"
[ "$after" -lt "$allowed_ms" ] || fail "gone ${after} ms after the transfer's end, not within ${allowed_ms} ms"
[ "$(journal_lines)" -eq 4 ] || fail "something was sent after the stop"
grep -q ' 200 ' <(sed -n 4p store/requests.log) || fail "the transfer in progress did not end well"
echo "stop during upload checks passed"
