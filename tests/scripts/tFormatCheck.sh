#!/usr/bin/env bash
# scripts/check-format passes a formatted tree, names a misformatted file and fails,
# and --fix makes the tree pass.
# usage: tFormatCheck.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cp "$source_dir/.clang-format" "$work/"
mkdir -p "$work/net" "$work/build/gen"
printf 'int Answer()\n{\n    return 42;\n}\n' >"$work/net/uGood.cpp"
printf 'int  Answer( ) { return 42 ; }\n' >"$work/net/uBad.cpp"
printf 'int  Generated ;\n' >"$work/build/gen/moc_x.cpp"   # build folders are not checked

output=$("$source_dir/scripts/check-format" "$work" 2>&1) && fail "a misformatted file passed"
grep -q 'net/uBad.cpp' <<<"$output" || fail "the misformatted file is not named: $output"
grep -q 'uGood\|moc_x' <<<"$output" && fail "a file that is not at fault is named: $output"

"$source_dir/scripts/check-format" --fix "$work" || fail "--fix failed"
"$source_dir/scripts/check-format" "$work" || fail "the tree does not pass after --fix"
exit 0
