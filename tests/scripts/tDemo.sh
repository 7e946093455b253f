#!/usr/bin/env bash
# scripts/demo on the binaries of this build: it succeeds, shows every data
# document the server received, and leaves neither its folder nor the server;
# with an empty sample it stops with a usage error before anything is sent.
# usage: tDemo.sh SOURCE_DIR BINARY_DIR
set -uo pipefail

check_demo() {
  local out status folder pid kind
  out=$(NV_DEMO_PREBUILT=1 NV_BUILD_DIR="$2" "$1/scripts/demo" "${@:3}" 2>&1)
  status=$?
  fail() { printf '%s\n' "$out"; echo "FAILED: $*"; exit 1; }
  [ "$status" -eq 0 ] || fail "exit code $status"
  grep -qx 'exit code 0' <<<"$out" || fail "the migration did not end with 0"
  for kind in extart templates inventory archive; do
    grep -q "^--- $kind-1\.xml (" <<<"$out" || fail "no $kind document shown"
    grep -q "^<$kind version=\"1.0\">" <<<"$out" || fail "the $kind document is not shown"
    grep -q "^  $kind-1 " <<<"$out" || fail "no summary of $kind"
  done
  folder=$(sed -n 's|^APPDATA=\(.*\)/sample/appdata$|\1|p' <<<"$out")
  [ -n "$folder" ] || fail "no sample folder printed"
  [ ! -e "$folder" ] || fail "$folder was left behind"
  pid=$(sed -n 's/.*(account demo; pid \([0-9]*\))$/\1/p' <<<"$out")
  [ -n "$pid" ] || fail "no server pid printed"
  ! kill -0 "$pid" 2>/dev/null || fail "the server (pid $pid) still runs"
  LAST_OUTPUT=$out
}

check_demo "$1" "$2" --customers 3
grep -q '<vendname>Mühle Ährenfeld GmbH &amp; Co. KG</vendname>' <<<"$LAST_OUTPUT" || {
  printf '%s\n' "$LAST_OUTPUT"; echo "FAILED: umlauts not shown as UTF-8"; exit 1; }
# An installation without customers has nothing to send the data kinds for: a
# usage error, and nothing reaches the server.
out=$(NV_DEMO_PREBUILT=1 NV_BUILD_DIR="$2" "$1/scripts/demo" --customers 0 --vendors 0 2>&1)
status=$?
fail() { printf '%s\n' "$out"; echo "FAILED: $*"; exit 1; }
[ "$status" -eq 2 ] || fail "exit code $status with no customer, not 2"
grep -q 'keine Kundennummer, mit der das Programm arbeiten kann' <<<"$out" || fail "no message about the missing customers"
grep -qx 'no data documents' <<<"$out" || fail "documents were sent for no customer"
echo "demo checks passed"
