#!/usr/bin/env bash
# Every command line of the README that calls the program runs as written, on the
# default edition and its sample installation: the README's indented examples
# and its `nivora-migration --...` in backticks without placeholders (FILE, DIR).
# The user anna's password is in ~/.nivora-password, as the examples say; the
# server is the reference server, named by the edition's configuration with
# only its address changed. (The scripts the README names run elsewhere: the
# whole suite is scripts/test, scripts/demo and scripts/package have tests.)
# usage: tReadme.sh SOURCE_DIR BINARY_DIR
set -uo pipefail
source_dir=$1
# shellcheck source=scripts/lib/reference-server.sh
source "$source_dir/scripts/lib/reference-server.sh"
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/nv-readme.XXXXXX")
server_pid=
# shellcheck disable=SC2317 # runs on exit
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

readme=$source_dir/README.md
# shellcheck disable=SC2016 # the backticks are the README's
commands=$(sed -n 's/^    \(nivora-migration .*\)$/\1/p' "$readme"
           grep -o '`nivora-migration --[^`]*`' "$readme" | tr -d '`' | grep -v '[A-Z][A-Z]')
[ "$(wc -l <<<"$commands")" -ge 3 ] || fail "the README names hardly any command: $commands"

sample=$("$build/tools/sample/nivora-make-sample" "$work/sample" 2>/dev/null) || { echo "FAILED: nivora-make-sample"; exit 1; }
server=$build/server/nivora-migration-server
mkdir -p "$work/home" "$work/cwd" && chmod 700 "$work/home"
printf 'geheim\n' >"$work/home/.nivora-password"
"$server" --add-account "$work/accounts" anna <"$work/home/.nivora-password" || { echo "FAILED: the account"; exit 1; }
start_reference_server "$server" "$work" || { echo "FAILED: the reference server did not start"; exit 1; }
sed -e "s|@NV_SERVER_SCHEME@|http|g" -e "s|@NV_SERVER_HOST@|127.0.0.1:$port|g" \
  "$source_dir/edition/config.ini.in" >"$work/config.ini"

mkdir -m 700 "$work/run"
while IFS= read -r command; do
  (cd "$work/cwd" && env -u http_proxy -u HTTP_PROXY -u all_proxy -u ALL_PROXY -u NIVORA_PASSWORD \
     -u NIVORA_DIALUP_COMMAND -u NIVORA_HANGUP_COMMAND \
     HOME="$work/home" PATH="$build/app:$PATH" NIVORA_MIGRATION_CONFIG="$work/config.ini" \
     APPDATA="$(sed -n 's/^APPDATA=//p' <<<"$sample")" NIVORA_REGISTRY="$(sed -n 's/^NIVORA_REGISTRY=//p' <<<"$sample")" \
     WINEPREFIX="$work/wine" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work" NIVORA_OFFLINE_EXE=nv-readme-test-offline-app.exe \
     bash -c "$command" >"$work/out" 2>&1)
  status=$?
  if [ "$status" -ne 0 ]; then
    fail "$command: exit $status"
    cat "$work/out"
  else
    echo "ok: $command"
  fi
done <<<"$commands"
exit "$failed"
