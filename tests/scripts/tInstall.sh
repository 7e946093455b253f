#!/usr/bin/env bash
# cmake --install of this build into a temporary prefix: the program, its desktop
# entry naming the icon, the icon at every size in the hicolor theme, and the
# schema of the run report.
# The desktop entry is named as the edition names the windows.
# usage: tInstall.sh BINARY_DIR SOURCE_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
fail() { echo "FAILED: $*"; exit 1; }
[ -x "$prefix/bin/nivora-migration" ] || fail "no bin/nivora-migration"
# The windows' module, where the program looks for it relative to its own folder.
module=$(find "$prefix/lib" -path '*/nivora-migration/nivora-migration-windows.so')
[ -n "$module" ] || fail "no lib/.../nivora-migration/nivora-migration-windows.so"
[ ! -x "$module" ] || fail "$module is executable"
desktop=$prefix/share/applications/nivora-migration.desktop
[ -f "$desktop" ] || fail "no desktop entry"
grep -qx 'Exec=nivora-migration' "$desktop" || fail "desktop entry does not start the program"
grep -qx 'Icon=nivora-migration' "$desktop" || fail "desktop entry does not name the icon"
edition() { sed -n "s/^$1=//p" "$2/edition/config.ini.in" | tr -d '\r'; }
title="$(edition appname "$2") Migration"
grep -qxF "Name=$title" "$desktop" || fail "desktop entry is not named $title, the main window's title"
# Qt names the windows' WM class after the application name the wizard sets.
grep -qxF "StartupWMClass=$(edition shortappname "$2") Migration" "$desktop" || fail "desktop entry's WM class"
for key in 'Name\[fr\]' 'Comment\[fr\]' 'Keywords' 'Keywords\[de\]' 'Keywords\[fr\]' 'StartupNotify'; do
  grep -Eq "^($key)=." "$desktop" || fail "desktop entry has no $key"
done
desktop-file-validate "$desktop" || fail "desktop-file-validate"
metainfo=$prefix/share/metainfo/com.corvent.NivoraMigration.metainfo.xml
grep -qF "<name>$title</name>" "$metainfo" || fail "metainfo is not named $title"
[ -f "$prefix/share/man/de/man1/nivora-migration.1.gz" ] || fail "no German manual page in de/man1"
grep -q '^\.SH SYNOPSIS' <<<"$(zcat "$prefix/share/man/man1/nivora-migration.1.gz")" || fail "no English manual page in man1"
for size in 16 22 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/nivora-migration.png
  [ -f "$icon" ] || fail "no icon of size $size"
  # PNG width and height, big-endian at bytes 16 and 20.
  read -r w h < <(od -An -tu1 -j16 -N8 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  if [ "$w" != "$size" ] || [ "$h" != "$size" ]; then fail "icon $size is ${w}x${h}"; fi
done
schema=$prefix/share/nivora-migration/report.schema.json
[ -f "$schema" ] || fail "no report schema"
/usr/bin/python3 -c 'import json, sys, jsonschema; jsonschema.Draft202012Validator.check_schema(json.load(open(sys.argv[1])))' \
  "$schema" || fail "the report schema is no JSON Schema 2020-12"
echo "install layout ok"
