#!/usr/bin/env bash
# scripts/install-deps as root, as a user with sudo and as a user without, with
# stand-ins for id, sudo, dpkg-query and apt-get (root cannot be given up here),
# on a PATH that holds nothing else but the few tools the scripts use.
# usage: tInstallDeps.sh SOURCE_DIR
# The stand-ins are scripts in single quotes, expanded when they run:
# shellcheck disable=SC2016
set -uo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/nv-install-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir "$work/tools"
for tool in bash env grep dirname basename; do
  ln -s "$(command -v "$tool")" "$work/tools/$tool"
done
stub() { # name body
  mkdir -p "$work/$2"
  printf '#!%s\n%s\n' "$(command -v bash)" "$3" >"$work/$2/$1"
  chmod +x "$work/$2/$1"
}
# Every package is installed but those in NV_MISSING; each call is logged.
stub dpkg-query stubs 'for p; do :; done
case " $NV_MISSING " in *" $p "*) exit 1 ;; esac
printf "install ok installed"'
stub id stubs 'echo "$NV_UID"'
# The locales the tests run under are there.
stub locale stubs 'printf "C\nC.utf8\nde_DE.utf8\nfr_FR.utf8\n"'
stub apt-get stubs 'echo "apt-get uid=$NV_UID frontend=${DEBIAN_FRONTEND:-} $*" >>"$NV_LOG"'
stub sudo sudo 'echo "sudo $*" >>"$NV_LOG"
[ "$1" = -v ] && exit 0
NV_UID=0 exec "$@"'

failed=0
# case name, uid, with sudo (0/1), missing packages, expected exit code, expected log
check() {
  local name=$1 uid=$2 with_sudo=$3 missing=$4 want_status=$5 want_log=$6 path status log
  path=$work/stubs:$work/tools
  [ "$with_sudo" = 1 ] && path=$work/sudo:$path
  : >"$work/log"
  NV_UID=$uid NV_MISSING=$missing NV_LOG=$work/log PATH=$path \
    bash "$source_dir/scripts/install-deps" >"$work/out" 2>"$work/err"
  status=$?
  log=$(cat "$work/log")
  if [ "$status" -ne "$want_status" ] || [ "$log" != "$want_log" ]; then
    echo "FAILED: $name: exit $status (want $want_status)"
    printf 'log:\n%s\nwanted:\n%s\nstderr:\n%s\n' "$log" "$want_log" "$(cat "$work/err")"
    failed=1
  fi
}

install="-o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends cmake xdg-utils"
update="-o DPkg::Lock::Timeout=600 update -q"
check "root" 0 0 "cmake xdg-utils" 0 "apt-get uid=0 frontend=noninteractive $update
apt-get uid=0 frontend=noninteractive $install"
check "a user with sudo" 1000 1 "cmake xdg-utils" 0 "sudo -v
sudo env DEBIAN_FRONTEND=noninteractive apt-get $update
apt-get uid=0 frontend=noninteractive $update
sudo env DEBIAN_FRONTEND=noninteractive apt-get $install
apt-get uid=0 frontend=noninteractive $install"
check "a user without sudo" 1000 0 "cmake xdg-utils" 1 ""
check "a user without sudo, nothing missing" 1000 0 "" 0 ""

# The hint: what to do first (the script and su -c), then the packages on a line of their own.
check "a user without sudo" 1000 0 "xdg-utils" 1 ""
if [ "$(wc -l <"$work/err")" -ne 2 ] \
   || ! sed -n 1p "$work/err" | grep -q "needs root: run .*/scripts/install-deps as root, for example with su -c '.*/scripts/install-deps'" \
   || [ "$(sed -n 2p "$work/err")" != "install-deps: missing: xdg-utils" ]; then
  printf 'FAILED: the hint is not the two lines expected:\n%s\n' "$(cat "$work/err")"
  failed=1
fi

# scripts/test stops with the hint before anything else runs (cmake is not even on the PATH).
NV_UID=1000 NV_MISSING=cmake NV_LOG=$work/log PATH=$work/stubs:$work/tools \
  bash "$source_dir/scripts/test" >"$work/out" 2>&1
status=$?
if [ "$status" -eq 0 ] || [ "$(wc -l <"$work/out")" -ne 2 ] || ! grep -qx "install-deps: missing: cmake" "$work/out"; then
  printf 'FAILED: scripts/test as a user without sudo: exit %s\n%s\n' "$status" "$(cat "$work/out")"
  failed=1
fi
[ "$failed" = 0 ] && echo "install-deps checks passed"
exit "$failed"
