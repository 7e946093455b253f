#!/usr/bin/env bash
# Every test file names the unit it tests: tests/<folder>/t<Name>.cpp tests the unit
# <folder>/u<Name> (or <folder>/<name> for the scanner library's binding, csp2).
# usage: tTestNames.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
found=0
while IFS= read -r test; do
  folder=$(dirname "${test#tests/}")
  name=$(basename "$test" .cpp)
  name=${name#t}
  if [ ! -f "$folder/u$name.h" ] && [ ! -f "$folder/${name,}.h" ]; then
    echo "FAILED: $test names no unit of $folder/"
    found=1
  fi
done < <(find tests -path tests/scripts -prune -o -name 't*.cpp' -print | sort)
exit $found
