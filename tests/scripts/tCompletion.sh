#!/usr/bin/env bash
# The bash completion, sourced into bash: it offers every option of the
# program's --help and completes the values it knows.
# usage: tCompletion.sh COMPLETION_FILE PROGRAM
set -uo pipefail
completion=$1
program=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/nv-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/preview-a" "$work/preview-b"
: >"$work/preview-file"
: >"$work/my report.json"
mkdir -p "$work/appdata/Nivora/custom_aw/CID/100" "$work/appdata/Nivora/custom_aw/CID/4711"
export APPDATA=$work/appdata

# shellcheck source=/dev/null
source "$completion"
failed=0
# Completes the command line (the last word is the one being typed).
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _nivora_migration
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}
expect() { # description, expected lines, command line...
  local what=$1 want=$2 got
  shift 2
  got=$(complete_line "$@")
  if [ "$got" != "$want" ]; then
    printf 'FAILED: %s\n got:\n%s\n wanted:\n%s\n' "$what" "$got" "$want"
    failed=1
  fi
}

# Every option of --help: the modes first, the rest after --batch.
help_options=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u)
modes=$'--batch\n--help\n--preview\n--version'
expect "the modes" "$modes" nivora-migration --
expect "the options of batch mode" "$(comm -23 <(echo "$help_options") <(echo "$modes"))" nivora-migration --batch --
[ "$(printf '%s\n%s\n' "$modes" "$(complete_line nivora-migration --batch --)" | LC_ALL=C sort)" = "$help_options" ] \
  || { echo "FAILED: the completion and --help do not name the same options"; failed=1; }

expect "a mode" "--preview" nivora-migration --pr
expect "an option given once is not offered again" "--open-browser" nivora-migration --batch --log --o
expect "--read-scanner excludes --scanner-serial" "" nivora-migration --batch --read-scanner --scanner
expect "--scanner-serial excludes --read-scanner" "" nivora-migration --batch --scanner-serial 0123456789ABCDEF --read
expect "nothing after --version" "" nivora-migration --version --
expect "the preview folder" "$work/preview-a"$'\n'"$work/preview-b" nivora-migration --preview "$work/pre"
expect "the items of --kinds" $'extart,templates' nivora-migration --preview /tmp --kinds extart,te
expect "the first item of --kinds" $'all\narchive' nivora-migration --batch --kinds a
expect "the password file, or - for standard input" "-" nivora-migration --batch --password-file -
expect "no guess at the user" "" nivora-migration --batch --user ""
expect "a file name with a space is one word" "$work/my report.json" nivora-migration --batch --report "$work/my"
expect "the value after = (bash splits the word there)" "$work/my report.json" \
  nivora-migration --batch --report = "$work/my"
expect "the value after = in one word" "--report=$work/my report.json" nivora-migration --batch "--report=$work/my"
expect "options after the mode's others" "--open-browser" nivora-migration --user anna --batch --op
expect "the customers of the installation" $'100,4711' nivora-migration --batch --customers 100,4
expect "the first customer" $'100\n4711\nall' nivora-migration --batch --customers ""
[ "$(complete -p nivora-migration)" = "complete -F _nivora_migration nivora-migration" ] \
  || { echo "FAILED: not registered for nivora-migration"; failed=1; }
[ "$failed" = 0 ] && echo "completion checks passed"
exit "$failed"
