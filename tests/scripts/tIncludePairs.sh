#!/usr/bin/env bash
# No two units include each other: for every unit uA whose files include uB.h,
# the files of uB do not include uA.h.
# usage: tIncludePairs.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
pairs=$(find platform config documents resources jobs net migration scanner app server tools -name 'u*.h' -o -name 'u*.cpp' 2>/dev/null |
  while read -r file; do
    unit=$(basename "${file%.*}")
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([A-Za-z0-9_/]*\/\)\{0,1\}\(u[A-Za-z0-9_]*\)\.h".*/\2/p' "$file" |
      while read -r included; do
        [ "$included" != "$unit" ] && echo "$unit $included"
      done
  done | sort -u)
found=0
while read -r a b; do
  [ -n "$a" ] || continue
  if [[ "$a" < "$b" ]] && grep -qx "$b $a" <<<"$pairs"; then
    echo "FAILED: $a and $b include each other"
    found=1
  fi
done <<<"$pairs"
exit $found
