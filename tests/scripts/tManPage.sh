#!/usr/bin/env bash
# The manual page as man shows it: every option of the program's --help, and
# every variable of the README's table of where the program looks.
# usage: tManPage.sh SOURCE_DIR MANUAL_PAGE PROGRAM
set -uo pipefail
source_dir=$1
page=$2
program=$3
shown=$(LC_ALL=C.UTF-8 MANWIDTH=120 man --no-hyphenation --no-justification -l "$page" 2>&1)
failed=0
fail() { echo "FAILED: $*"; failed=1; }
[ -n "$shown" ] || fail "man shows nothing for $page"

options=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "--help names no option"
for option in $options; do
  grep -Eq -- "^ *(nivora-migration )?(-[A-Za-z](,| \\|) )?$option\\b" <<<"$shown" || fail "$option is not described in the manual page"
done
# shellcheck disable=SC2016 # the backticks are the README's
variables=$(sed -n '/^## Where the program looks/,/^### /p' "$source_dir/README.md" \
  | grep -o '`\([A-Z][A-Z0-9_]*\|[a-z]*_proxy\)`' | tr -d '`' | sort -u)
[ -n "$variables" ] || fail "no variables found in the README"
for variable in $variables; do
  grep -q -- "\\b$variable\\b" <<<"$(sed -n '/^UMGEBUNG/,/^DATEIEN/p' <<<"$shown")" \
    || fail "the variable $variable is not in UMGEBUNG"
done
for section in BEZEICHNUNG ÜBERSICHT BESCHREIBUNG BETRIEBSARTEN OPTIONEN EXIT-STATUS UMGEBUNG DATEIEN "SIEHE AUCH"; do
  grep -qx "$section" <<<"$shown" || fail "no section $section"
done
[ "$failed" = 0 ] && echo "manual page checks passed" || printf '%s\n' "$shown"
exit "$failed"
