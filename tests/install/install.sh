#!/bin/sh
# An install into a temporary DESTDIR: the program, its manual page and the README (and
# korax-gui with its desktop entry when it was built), and the program runs from there.
set -eu
build=$1
dest=$(mktemp -d "${TMPDIR:-/tmp}/korax-install-XXXXXX")
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
actual=$(cd "$dest" && find . -type f | sort)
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
status=0
if [ "$actual" != "$expected" ]; then
  printf 'installed:\n%s\nexpected:\n%s\n' "$actual" "$expected"
  status=1
fi
[ -x "$dest/usr/bin/korax" ] || { echo "usr/bin/korax is not executable"; status=1; }
version=$("$dest/usr/bin/korax" --version)
[ "$version" = "KORAX 03.90" ] || { echo "installed korax --version: $version"; status=1; }
gzip -t "$dest/usr/share/man/man1/korax.1.gz" || status=1
version=$("$dest/usr/bin/brexlo" --version)
[ "$version" = "BREXLO 03.90" ] || { echo "installed brexlo --version: $version"; status=1; }
gzip -t "$dest/usr/share/man/man1/brexlo.1.gz" || status=1
exit $status
