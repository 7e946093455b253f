#!/usr/bin/env bash
# The manual page as man shows it: every option of the program's --help, and
# every variable of the README's table of where the program looks; its date and
# examples. The short English page beside it: the same synopsis with English
# placeholders, in English sections, pointing to the German page.
# usage: tManPage.sh SOURCE_DIR MANUAL_PAGE ENGLISH_PAGE PROGRAM
set -uo pipefail
source_dir=$1
page=$2
english_page=$3
program=$4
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
for section in BEZEICHNUNG ÜBERSICHT BESCHREIBUNG BETRIEBSARTEN OPTIONEN EXIT-STATUS UMGEBUNG DATEIEN BEISPIELE "SIEHE AUCH"; do
  grep -qx "$section" <<<"$shown" || fail "no section $section"
done
# The date man shows in the last line, and the version.
tail -n 1 <<<"$shown" | grep -Eq "nivora-migration [0-9.]+ +[0-9]{4}-[0-9]{2}-[0-9]{2} " || fail "no version and date in the footer"

english=$(LC_ALL=C.UTF-8 MANWIDTH=120 man --no-hyphenation --no-justification -l "$english_page" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION EXAMPLES "EXIT STATUS" "SEE ALSO"; do
  grep -qx "$section" <<<"$english" || fail "no section $section in the English page"
done
synopsis() { sed -n "/^$1\$/,/^[A-Z]/p" | sed '1d;$d' | sed 's/^ *//' | grep .; }
# The English synopsis is the German one with English placeholders.
english_synopsis=$(synopsis ÜBERSICHT <<<"$shown" | sed -E 's/\bOPTIONEN\b/OPTIONS/g; s/\bORDNER\b/FOLDER/g')
[ "$(synopsis SYNOPSIS <<<"$english")" = "$english_synopsis" ] \
  || fail "the English page's synopsis is not the German one in English: $(synopsis SYNOPSIS <<<"$english")"
for placeholder in OPTIONS FOLDER; do
  grep -qw "$placeholder" <<<"$english_synopsis" || fail "the synopsis has no placeholder $placeholder: $english_synopsis"
done
grep -q "man -L de nivora-migration" <<<"$english" || fail "the English page does not point to the German one"
# Each example calls the program with options it has.
examples=$(sed -n '/^\(EXAMPLES\|BEISPIELE\)$/,/^[A-Z]/p' <<<"$shown"$'\n'"$english" | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$examples" ] || fail "no options in the examples"
for option in $examples; do
  grep -qx -- "$option" <<<"$options" || fail "the examples use $option, which --help does not name"
done
[ "$failed" = 0 ] && echo "manual page checks passed" || printf '%s\n' "$shown" "$english"
exit "$failed"
