#!/usr/bin/env bash
# scripts/package twice, in two folders of their own: both runs make the same
# package and the same debug-symbols file, byte for byte; lintian finds no
# error, no warning and, with --display-info, no hardening tag (the one
# override it has is checked too) and no misspelt word but the German "Programm".
# usage: tReproduciblePackage.sh SOURCE_DIR FOLDER_A FOLDER_B (further arguments go to scripts/package)
set -uo pipefail
source_dir=$1
folders=("$2" "$3")
shift 3
failed=0
fail() { echo "FAILED: $*"; failed=1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/nv-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
debs=()
for folder in "${folders[@]}"; do
  if ! deb=$(NV_PACKAGE_DIR=$folder "$source_dir/scripts/package" "$@" 2>"$work/package.log"); then
    tail -n 40 "$work/package.log"
    echo "FAILED: scripts/package in $folder"
    exit 1
  fi
  debs+=("$deb")
done
sums() { sha256sum "$@" | cut -d' ' -f1; }
[ "$(sums "${debs[0]}")" = "$(sums "${debs[1]}")" ] || fail "the two packages differ: $(sums "${debs[@]}" | tr '\n' ' ')"
dpkg -x "${debs[0]}" "$work/deb" || fail "dpkg -x"
build_id() { readelf -n "$1" 2>/dev/null | sed -n 's/^ *Build ID: //p'; }
module=$(find "$work/deb/usr/lib" -name nivora-migration-windows.so -print -quit)
[ -n "$module" ] || fail "the package holds no windows' module"

# Each binary's debug symbols: the same file from both runs, tied to the
# stripped binary by the build id, holding the DWARF the binary has not. The
# override of hardening-no-fortify-functions holds only while each binary has
# fortified calls.
check_binary() { # the binary in the package, the suffix of its debug file
  local binary=$1 debug_a="${debs[0]%.deb}$2.debug" debug_b="${debs[1]%.deb}$2.debug" id
  [ "$(sums "$debug_a")" = "$(sums "$debug_b")" ] || fail "the two debug-symbols files $2 differ"
  id=$(build_id "$binary")
  [ -n "$id" ] || fail "$binary has no build id"
  [ "$(build_id "$debug_a")" = "$id" ] || fail "the debug file $2 is not of $binary (build id $id)"
  # Whole outputs are read before grep -q sees them: under pipefail a grep that
  # stops at its first match would fail the pipe with the writer's SIGPIPE.
  grep -q '\.debug_info' <<<"$(readelf -S "$debug_a" 2>/dev/null)" || fail "the debug file $2 holds no DWARF"
  if grep -q '\.debug_info' <<<"$(readelf -S "$binary")"; then fail "$binary is not stripped"; fi
  grep -Eq ' U __[a-z0-9]+_chk@' <<<"$(nm -D "$binary")" || fail "$binary has no fortified call"
}
check_binary "$work/deb/usr/bin/nivora-migration" ""
[ -n "$module" ] && check_binary "$module" "-windows"
lintian --display-info --fail-on error,warning "${debs[0]}" >"$work/lintian.log" 2>&1 || fail "lintian reports errors or warnings"
grep -E 'hardening' "$work/lintian.log" && fail "lintian names a hardening tag"
# "Programm" is the German word, not misspelt English; any other word is.
grep -E 'spelling-error-in-binary' "$work/lintian.log" | grep -vE 'spelling-error-in-binary Programm ' &&
  fail "lintian finds a misspelt word in a binary"
if [ "$failed" = 0 ]; then
  echo "two package runs give $(sums "${debs[0]}") ($(basename "${debs[0]}")); lintian: $(wc -l <"$work/lintian.log") tags"
else
  cat "$work/lintian.log"
fi
exit "$failed"
