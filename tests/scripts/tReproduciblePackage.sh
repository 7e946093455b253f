#!/usr/bin/env bash
# scripts/package twice, in two folders of their own: both runs make the same
# package and the same debug-symbols file, byte for byte; lintian finds no
# error, no warning and, with --display-info, no hardening tag (the one
# override it has is checked too).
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
debugs=("${debs[0]%.deb}.debug" "${debs[1]%.deb}.debug")
sums() { sha256sum "$@" | cut -d' ' -f1; }
[ "$(sums "${debs[0]}")" = "$(sums "${debs[1]}")" ] || fail "the two packages differ: $(sums "${debs[@]}" | tr '\n' ' ')"
[ "$(sums "${debugs[0]}")" = "$(sums "${debugs[1]}")" ] || fail "the two debug-symbols files differ"

# The debug symbols are the program's: the build id ties the stripped program
# to its .debug file, which holds the DWARF the package's program has not.
dpkg -x "${debs[0]}" "$work/deb" || fail "dpkg -x"
build_id() { readelf -n "$1" 2>/dev/null | sed -n 's/^ *Build ID: //p'; }
id=$(build_id "$work/deb/usr/bin/nivora-migration")
[ -n "$id" ] || fail "the program has no build id"
[ "$(build_id "${debugs[0]}")" = "$id" ] || fail "the debug file is not the program's (build id $id)"
readelf -S "${debugs[0]}" | grep -q '\.debug_info' || fail "the debug file holds no DWARF"
if readelf -S "$work/deb/usr/bin/nivora-migration" | grep -q '\.debug_info'; then fail "the program is not stripped"; fi

# The override of hardening-no-fortify-functions holds only while the program
# has fortified calls.
nm -D "$work/deb/usr/bin/nivora-migration" | grep -Eq ' U __[a-z0-9]+_chk@' || fail "the program has no fortified call"
lintian --display-info --fail-on error,warning "${debs[0]}" >"$work/lintian.log" 2>&1 || fail "lintian reports errors or warnings"
grep -E 'hardening' "$work/lintian.log" && fail "lintian names a hardening tag"
if [ "$failed" = 0 ]; then
  echo "two package runs give $(sums "${debs[0]}") ($(basename "${debs[0]}")); lintian: $(wc -l <"$work/lintian.log") tags"
else
  cat "$work/lintian.log"
fi
exit "$failed"
