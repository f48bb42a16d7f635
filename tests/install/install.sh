#!/bin/sh
# An install into a temporary DESTDIR, stripped as `make install` does it: the program,
# its manual page, the copyright file, changelog and README the Vim/Neovim files (korax-lsp with its
# manual page, korax-gui with its manual page, desktop entry, MIME type and icon, when built), and the program runs
# from there.
set -eu
build=$1
dest=$(mktemp -d "${TMPDIR:-/tmp}/korax-install-XXXXXX")
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr --strip >/dev/null
actual=$(cd "$dest" && find . -type f | LC_ALL=C sort)
# The korax component: the command-line programs, their manual pages and documents, the
# editor files; korax-lsp when it was built.
expected="./usr/bin/brexlo
./usr/bin/korax
./usr/share/doc/korax/README.md
./usr/share/doc/korax/changelog.gz
./usr/share/doc/korax/copyright
./usr/share/man/man1/brexlo.1.gz
./usr/share/man/man1/korax.1.gz
./usr/share/nvim/site/ftdetect/korax.vim
./usr/share/nvim/site/syntax/korax.vim
./usr/share/vim/vimfiles/ftdetect/korax.vim
./usr/share/vim/vimfiles/syntax/korax.vim"
if [ -e "$build/korax-lsp" ]; then
  expected="$expected
./usr/bin/korax-lsp
./usr/share/man/man1/korax-lsp.1.gz"
fi
if [ -e "$build/korax-gui" ]; then
  expected="$expected
./usr/bin/korax-gui
./usr/share/applications/korax-gui.desktop
./usr/share/doc/korax-gui/changelog.gz
./usr/share/doc/korax-gui/copyright
./usr/share/icons/hicolor/scalable/apps/korax-gui.svg
./usr/share/man/man1/korax-gui.1.gz
./usr/share/mime/packages/korax-asm.xml"
fi
expected=$(printf '%s\n' "$expected" | LC_ALL=C sort)
status=0
if [ "$actual" != "$expected" ]; then
  printf 'installed:\n%s\nexpected:\n%s\n' "$actual" "$expected"
  status=1
fi
[ -x "$dest/usr/bin/korax" ] || { echo "usr/bin/korax is not executable"; status=1; }
version=$("$dest/usr/bin/korax" --version)
[ "$version" = "KORAX 03.90" ] || { echo "installed korax --version: $version"; status=1; }
version=$("$dest/usr/bin/brexlo" --version)
[ "$version" = "BREXLO 03.90" ] || { echo "installed brexlo --version: $version"; status=1; }
for program in "$dest"/usr/bin/*; do
  if command -v readelf >/dev/null 2>&1 && readelf -S "$program" | grep -q '\.symtab'; then
    echo "$(basename "$program") is installed unstripped"
    status=1
  fi
done
if [ -e "$build/korax-gui" ]; then
  # The desktop entry's MIME type is one the installed definition provides, for *.asm.
  type=$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$dest/usr/share/applications/korax-gui.desktop")
  xml="$dest/usr/share/mime/packages/korax-asm.xml"
  grep -q "<mime-type type=\"$type\">" "$xml" || { echo "MimeType=$type is not defined in korax-asm.xml"; status=1; }
  if command -v update-mime-database >/dev/null 2>&1; then
    update-mime-database "$dest/usr/share/mime" >/dev/null 2>&1 || { echo "update-mime-database failed"; status=1; }
    grep -q "^$type:\*\.asm$" "$dest/usr/share/mime/globs" || { echo "no glob *.asm for $type"; status=1; }
  fi
fi
for gz in "$dest"/usr/share/man/man1/*.gz "$dest"/usr/share/doc/*/changelog.gz; do
  gzip -t "$gz" || status=1
done
exit $status
