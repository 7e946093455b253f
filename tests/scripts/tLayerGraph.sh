#!/usr/bin/env bash
# scripts/check-layers passes the tree's link graph and fails, naming the link, on a graph
# with a link upwards or a cycle.
# usage: tLayerGraph.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

cmake -S "$source_dir" -B "$work/build" --graphviz="$work/layers.dot" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "the tree does not configure"; }
check() { "$source_dir/scripts/check-layers" --graph "$1" "$work/build" "$source_dir" 2>&1; }
output=$(check "$work/layers.dot") || fail "the tree's graph does not pass: $output"
echo "$output"

node() { sed -n "s/^ *\"\(node[0-9]*\)\" \[ label = \"$1\".*/\1/p" "$work/layers.dot" | head -n 1; }
with_link() { sed '$d' "$work/layers.dot" >"$work/doctored.dot"; echo "\"$1\" -> \"$2\"" >>"$work/doctored.dot"; echo "}" >>"$work/doctored.dot"; }

with_link "$(node nv_platform)" "$(node nv_gui)"
output=$(check "$work/doctored.dot") && fail "a link from platform/ up to app/ passed"
grep -q 'nv_platform (platform) -> nv_gui (app): a link upwards' <<<"$output" || fail "the upward link is not named: $output"

with_link "$(node nv_net)" "$(node nv_net_widgets)"
output=$(check "$work/doctored.dot") && fail "a cycle inside net/ passed"
grep -q 'a cycle: .*nv_net.*nv_net_widgets\|a cycle: .*nv_net_widgets.*nv_net' <<<"$output" || fail "the cycle is not named: $output"
exit 0
