#!/usr/bin/env bash
# The Debian package of this build: made with CPack, unpacked into a scratch
# root, it holds what a desktop system expects and nothing for testers, and
# the program runs from there: --version, and a preview that writes the same
# documents as the build's program. lintian finds no error.
# usage: tPackage.sh BINARY_DIR
set -uo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/nv-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAILED: cpack"
  exit 1
fi
deb=$(ls "$work"/out/nivora-migration_*.deb)
dpkg -x "$deb" "$work/root" || { echo "FAILED: dpkg -x $deb"; exit 1; }
root=$work/root

for file in usr/bin/nivora-migration \
            "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/nivora-migration/nivora-migration-windows.so" \
            usr/share/man/man1/nivora-migration.1.gz \
            usr/share/man/de/man1/nivora-migration.1.gz \
            usr/share/nivora-migration/report.schema.json \
            usr/share/bash-completion/completions/nivora-migration \
            usr/share/metainfo/com.corvent.NivoraMigration.metainfo.xml \
            usr/share/applications/nivora-migration.desktop \
            usr/share/icons/hicolor/48x48/apps/nivora-migration.png \
            usr/share/icons/hicolor/256x256/apps/nivora-migration.png \
            usr/share/doc/nivora-migration/copyright \
            usr/share/doc/nivora-migration/changelog.gz; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
for file in nivora-migration-server nivora-make-sample; do
  [ -z "$(find "$root" -name "$file")" ] || fail "$file is in the user's package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6core6 libqt6widgets6 libcurl4 libzip4 xdg-utils qt6-translations-l10n; do
  grep -q "\\b$package\\b" <<<"$depends" || fail "Depends: $depends lacks $package"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/com.corvent.NivoraMigration.metainfo.xml" >"$work/appstream.log" 2>&1 \
  || { cat "$work/appstream.log"; fail "appstreamcli validate"; }

program=$root/usr/bin/nivora-migration
[ "$("$program" --version)" = "$("$build/app/nivora-migration" --version)" ] || fail "--version from the package"

# The same preview from the package and from the build, on one sample and with
# the edition's own configuration.
sample=$("$build/tools/sample/nivora-make-sample" --customers 2 --orders 2 "$work/sample" 2>/dev/null) \
  || { echo "FAILED: nivora-make-sample"; exit 1; }
mkdir -m 700 "$work/run"
in_sample() { # command...
  env -u NIVORA_MIGRATION_CONFIG -u http_proxy -u all_proxy -u NIVORA_DIALUP_COMMAND -u NIVORA_HANGUP_COMMAND \
    APPDATA="$(sed -n 's/^APPDATA=//p' <<<"$sample")" NIVORA_REGISTRY="$(sed -n 's/^NIVORA_REGISTRY=//p' <<<"$sample")" \
    WINEPREFIX="$work/wine" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work" NIVORA_OFFLINE_EXE=nv-package-test-offline-app.exe \
    "$@"
}
preview() { # program, folder
  in_sample "$1" --preview "$work/$2" >"$work/$2.out" 2>&1 || { cat "$work/$2.out"; fail "the preview from the $2 program"; }
}
preview "$program" installed
preview "$build/app/nivora-migration" built
documents=$(cd "$work/built" && ls)
[ -n "$documents" ] || fail "the preview wrote no document"
for document in $documents; do
  cmp -s "$work/installed/$document" "$work/built/$document" \
    || fail "$document from the package differs from the build's"
done

# The packaged wizard finds its windows' module: the main window shows (and closes).
if ! in_sample env QT_QPA_PLATFORM=offscreen NIVORA_TEST_AUTOCLOSE=1 "$program" >"$work/wizard.out" 2>&1 \
  || ! grep -q '^\[main\]' "$work/wizard.out"; then
  cat "$work/wizard.out"
  fail "the wizard from the package"
fi

if ! lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log"
  fail "lintian reports errors"
fi
[ "$failed" = 0 ] && echo "package checks passed ($(basename "$deb"))"
exit "$failed"
