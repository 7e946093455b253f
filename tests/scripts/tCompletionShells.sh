#!/usr/bin/env bash
# The zsh and fish completions, loaded into the real shells: they offer every
# option of the program's --help, file names with a space as one word, the
# values of --kinds and the customers of the installation.
# usage: tCompletionShells.sh ZSH_COMPLETION FISH_COMPLETION PROGRAM
set -uo pipefail
zsh_completion=$1
fish_completion=$2
program=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/nv-completion-shells.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
for shell in zsh fish; do
  command -v "$shell" >/dev/null || { echo "FAILED: $shell is not installed (scripts/install-deps)"; exit 1; }
done
mkdir "$work/fpath" "$work/home"
cp "$zsh_completion" "$work/fpath/_nivora-migration"
: >"$work/my report.json"
mkdir -p "$work/appdata/Nivora/custom_aw/CID/100" "$work/appdata/Nivora/custom_aw/CID/4711"
export APPDATA=$work/appdata HOME=$work/home

# zsh completes what an interactive zsh (on a pseudo-terminal) offers after a tab:
# compadd is wrapped to write each match into a file.
cat >"$work/matches.zsh" <<'ZSH'
zmodload zsh/zpty || exit 2
dir=$1 out=$2 line=$3
: >$out
zpty z zsh -f -i
zpty -w z "fpath=(${(q)dir} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z "compadd() { if (( \${@[(I)-[OAD]]} )); then builtin compadd \"\$@\"; return; fi; local -a hits; builtin compadd -A hits \"\$@\"; builtin compadd \"\$@\"; (( \$#hits )) && print -rl -- \$^hits >>${(q)out}; }"
zpty -w z "zstyle ':completion:*' insert-tab false; print -r -- ready >${(q)out}.ready"
for i in {1..100}; do [[ -e $out.ready ]] && break; sleep 0.05; done
zpty -w -n z "$line"$'\t'
for i in {1..40}; do [[ -s $out ]] && break; sleep 0.05; done
sleep 0.2
zpty -d z
ZSH
# shellcheck disable=SC2317 # called by name from expect
zsh_matches() {
  zsh -f "$work/matches.zsh" "$work/fpath" "$work/out" "$*"
  LC_ALL=C sort -u "$work/out"
}
# shellcheck disable=SC2317 # called by name from expect
fish_matches() {
  fish --no-config -c "source $(printf '%q' "$fish_completion"); complete -C $(printf '%q' "$*")" | cut -f1 | LC_ALL=C sort -u
}
expect() { # shell, description, expected lines, command line
  local shell=$1 what=$2 want=$3 got
  got=$("${shell}_matches" "$4")
  if [ "$got" != "$want" ]; then
    printf 'FAILED: %s: %s\n got:\n%s\n wanted:\n%s\n' "$shell" "$what" "$got" "$want"
    failed=1
  fi
}

help_options=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | LC_ALL=C sort -u)
for shell in zsh fish; do
  expect $shell "every option of --help" "$help_options" "nivora-migration --"
  expect $shell "a mode" "--batch" "nivora-migration --ba"
done
# zsh names the match of the list's last item, fish the whole word.
expect zsh "the items of --kinds" "templates" "nivora-migration --batch --kinds extart,te"
expect fish "the items of --kinds" "extart,templates" "nivora-migration --batch --kinds extart,te"
expect zsh "a file name with a space is one quoted word" 'my\ report.json' "nivora-migration --batch --report $work/my"
expect zsh "the value after =" 'my\ report.json' "nivora-migration --batch --report=$work/my"
expect zsh "the customers of the installation" "4711" "nivora-migration --batch --customers 100,4"
expect fish "a file name with a space is one word" "$work/my report.json" "nivora-migration --batch --report $work/my"
expect fish "the value after =" "--report=$work/my report.json" "nivora-migration --batch --report=$work/my"
expect fish "the customers of the installation" "100,4711" "nivora-migration --batch --customers 100,4"
[ "$failed" = 0 ] && echo "zsh and fish completion checks passed"
exit "$failed"
