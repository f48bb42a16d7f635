#!/bin/sh
# The Debian package made by CPack: its name, version, maintainer line, dependencies from
# dpkg-shlibdeps, and its file list. Skipped (77) where the Debian tools are missing.
set -eu
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not found: skipped"; exit 77; }
done
out=$(mktemp -d "${TMPDIR:-/tmp}/korax-package-XXXXXX")
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
deb="$out/korax_3.90_$arch.deb"
[ -f "$deb" ] || { echo "no $deb:"; ls "$out"; exit 1; }
status=0
info=$(dpkg-deb -I "$deb")
for field in "Package: korax" "Version: 3.90" "Architecture: $arch" "Section: devel" \
             "Maintainer: " "Depends: .*libc6" "Description: two-pass cross-assembler"; do
  echo "$info" | grep -q "^ $field" || { echo "control file lacks \"$field\""; status=1; }
done
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
expected="./usr/bin/brexlo
./usr/bin/korax
./usr/share/doc/korax/README.md
./usr/share/man/man1/brexlo.1.gz
./usr/share/man/man1/korax.1.gz"
if [ -e "$build/korax-gui" ]; then
  expected="./usr/bin/brexlo
./usr/bin/korax
./usr/bin/korax-gui
./usr/share/applications/korax-gui.desktop
./usr/share/doc/korax/README.md
./usr/share/icons/hicolor/scalable/apps/korax-gui.svg
./usr/share/man/man1/brexlo.1.gz
./usr/share/man/man1/korax.1.gz"
fi
if [ "$files" != "$expected" ]; then
  printf 'package holds:\n%s\nexpected:\n%s\n' "$files" "$expected"
  status=1
fi
[ $status = 0 ] || echo "$info"
exit $status
