#!/usr/bin/env bash
# What the program loads when it starts: the core's libraries, not the windows'
# Qt Widgets and Gui (their module is loaded by the wizard alone), nor libcurl,
# libzip and the crypto libraries they bring (loaded when first needed).
# usage: tStartupLibraries.sh PROGRAM MODULE
set -uo pipefail
failed=0
fail() { echo "FAILED: $*"; failed=1; }

loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$1" | awk '{print $1}') || { echo "FAILED: the loader's list of $1"; exit 1; }
for library in libQt6Widgets libQt6Gui libQt6DBus libcurl libzip libcrypto libssl libgnutls; do
  grep -q "^$library\\." <<<"$loaded" && fail "$1 loads $library when it starts"
done
grep -q '^libQt6Core\.' <<<"$loaded" || fail "$1 does not load libQt6Core: the list is not the loader's"
grep -q '^libQt6Widgets\.' <<<"$(ldd "$2" | awk '{print $1}')" || fail "$2 does not bring Qt Widgets: the windows are elsewhere"
[ "$failed" = 0 ] && echo "start-up loads $(wc -l <<<"$loaded") objects, none of the windows, libcurl or libzip"
exit "$failed"
