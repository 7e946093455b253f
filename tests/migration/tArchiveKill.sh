#!/usr/bin/env bash
# Kills the archive job with SIGKILL again and again, at random moments and
# the moment a new archive is being written, while earlier runs' unpack folders
# hold orders to pack in. After each kill the orders a preview shows (names and
# versions, which hash each order's content) are still all there; after a last
# whole run every archive holds them all and nothing of the program is left in
# the data folder.
# usage: tArchiveKill.sh SOURCE_DIR BINARY_DIR [--long] [--keep]
# --keep leaves the work folder (sample data, logs) behind when a check fails.
set -uo pipefail
source_dir=$1
# shellcheck source=scripts/lib/reference-server.sh
source "$source_dir/scripts/lib/reference-server.sh"
binary_dir=$2
customers=8 orders=20 rounds=12 keep=
for option in "${@:3}"; do
  case $option in
    --long) customers=50 orders=200 rounds=60 ;;
    --keep) keep=1 ;;
    *) echo "FAILED: unknown option $option"; exit 1 ;;
  esac
done

program=$binary_dir/app/nivora-migration
server=$binary_dir/server/nivora-migration-server
make_sample=$binary_dir/tools/sample/nivora-make-sample
for binary in "$program" "$server" "$make_sample"; do
  [ -x "$binary" ] || { echo "FAILED: $binary is missing"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/nv-archive-kill.XXXXXX")
server_pid=
cleanup() {
  local status=$?
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
  fi
  if [ -n "$keep" ] && [ "$status" -ne 0 ]; then
    echo "work folder kept: $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

"$make_sample" --customers "$customers" --orders "$orders" "$work/sample" >"$work/sample.env" || fail "no sample"
appdata=$(sed -n 's/^APPDATA=//p' "$work/sample.env")
registry=$(sed -n 's/^NIVORA_REGISTRY=//p' "$work/sample.env")
cid_root=$appdata/Nivora/custom_aw/CID

(umask 077; echo "kill-test-password" >"$work/password")
"$server" --add-account "$work/accounts" demo <"$work/password" || fail "no account"
start_reference_server "$server" "$work" || fail "the reference server did not start"
sed -e "s|@NV_SERVER_SCHEME@|http|g" -e "s|@NV_SERVER_HOST@|127.0.0.1:$port|g" -e "s|^modules=.*|modules=archive|" \
  "$source_dir/edition/config.ini.in" >"$work/config.ini"

mkdir -p "$work/tmp" "$work/wine"
run_env=(env -u http_proxy -u HTTP_PROXY -u all_proxy -u ALL_PROXY -u NIVORA_DIALUP_COMMAND -u NIVORA_HANGUP_COMMAND
         -u NIVORA_PASSWORD APPDATA="$appdata" NIVORA_REGISTRY="$registry" WINEPREFIX="$work/wine" TMPDIR="$work/tmp"
         NIVORA_MIGRATION_CONFIG="$work/config.ini" NIVORA_OFFLINE_EXE=nv-archive-kill-test-offline-app.exe)
run_args=(--batch --user demo --password-file "$work/password" --kinds archive)
# The archive document a run would send, as a preview writes it.
preview() {
  rm -rf "$work/preview"
  "${run_env[@]}" "$program" --preview "$work/preview" --kinds archive >"$work/preview.log" 2>&1 ||
    { cat "$work/preview.log" >&2; fail "the preview failed ($1)"; }
  cat "$work/preview/archive.xml"
}

mapfile -t archives < <(find "$cid_root" -name '*_orders.hs2' | LC_ALL=C sort)
[ ${#archives[@]} -gt 0 ] || fail "the sample has no archives"

kills=0 at_rebuild=0
for round in $(seq "$rounds"); do
  # Orders an earlier run left unpacked, for a few archives: their rebuilds are what a kill may cut.
  for k in 1 2 3; do
    archive=${archives[RANDOM % ${#archives[@]}]}
    folder=${archive%.hs2}._un
    mkdir -p "$folder"
    printf '<order custid="%s"><orderset key="N%s" quantity="%s"/></order>' "$round" "$k" "$RANDOM" \
      >"$folder/nachtrag_${round}_$k.xml"
  done
  before=$(preview "before round $round") || exit 1

  # A simple command, not a function: $! is then the program itself (env
  # execs it), not a subshell whose death would leave the run going on.
  "${run_env[@]}" "$program" "${run_args[@]}" >"$work/run.log" 2>&1 &
  pid=$!
  if [ $((round % 2)) -eq 0 ]; then
    # The moment a new archive appears beside an old one.
    while kill -0 "$pid" 2>/dev/null; do
      if compgen -G "$cid_root/*/.*_orders.hs2.new-*" >/dev/null; then
        kill -9 "$pid" 2>/dev/null && at_rebuild=$((at_rebuild + 1))
        break
      fi
    done
  else
    sleep "0.$(printf '%03d' $((RANDOM % 400)))"
  fi
  kill -9 "$pid" 2>/dev/null && kills=$((kills + 1))
  wait "$pid" 2>/dev/null

  after=$(preview "after round $round") || exit 1
  [ "$before" = "$after" ] || {
    diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") | head -20
    fail "round $round: the orders changed across the kill"
  }
done

"${run_env[@]}" "$program" "${run_args[@]}" >"$work/run.log" 2>&1 || { tail -20 "$work/run.log"; fail "the last run failed"; }
final=$(preview "after the last run") || exit 1
[ "$final" = "$after" ] || fail "the last run changed the orders"
grep -q 'nachtrag_1_1.xml' <<<"$final" || fail "the orders left unpacked are not in the archives"
leftovers=$(find "$appdata" \( -name '*._un' -o -name '.*.new-*' -o -name '.nvunzip-*' \) -print)
[ -z "$leftovers" ] || fail "left in the data folder: $leftovers"
echo "archive kill checks passed: $rounds rounds, $kills killed runs ($at_rebuild while a new archive was written)"
