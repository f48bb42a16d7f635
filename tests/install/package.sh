#!/bin/sh
# The Debian packages made by CPack: korax (the command line, no Qt) and, when the desktop
# program is built, korax-gui depending on it; their control fields, dependencies from
# dpkg-shlibdeps, file lists, stripped programs, and lintian (where it is installed) with
# no error. Skipped (77) where the Debian tools are missing.
set -eu
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not found: skipped"; exit 77; }
done
out=$(mktemp -d "${TMPDIR:-/tmp}/korax-package-XXXXXX")
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
arch=$(dpkg --print-architecture)
status=0

# check_package NAME "FIELD..." EXPECTED-FILES
check_package() {
  name=$1 fields=$2 expected=$3
  deb="$out/${name}_3.90_$arch.deb"
  [ -f "$deb" ] || { echo "no $deb:"; ls "$out"; status=1; return; }
  info=$(dpkg-deb -I "$deb")
  old_ifs=$IFS
  IFS='|'
  for field in $fields; do
    echo "$info" | grep -q "^ $field" || { echo "$name: control file lacks \"$field\""; status=1; }
  done
  IFS=$old_ifs
  files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | LC_ALL=C sort)
  if [ "$files" != "$expected" ]; then
    printf '%s holds:\n%s\nexpected:\n%s\n' "$name" "$files" "$expected"
    status=1
  fi
  # The programs are stripped: no symbol table is left.
  mkdir -p "$out/$name"
  dpkg-deb -x "$deb" "$out/$name"
  for program in "$out/$name"/usr/bin/*; do
    if command -v readelf >/dev/null 2>&1 && readelf -S "$program" | grep -q '\.symtab'; then
      echo "$name: $(basename "$program") is not stripped"
      status=1
    fi
  done
  if command -v lintian >/dev/null 2>&1; then
    # Errors fail the test; warnings are shown.
    lintian --tag-display-limit 0 "$deb" >"$out/$name.lintian" 2>&1 || true
    cat "$out/$name.lintian"
    if grep -q '^E: ' "$out/$name.lintian"; then
      echo "$name: lintian reports errors"
      status=1
    fi
  else
    echo "lintian not found: its check is skipped"
  fi
  [ $status = 0 ] || echo "$info"
}

# What the korax package holds: the command-line programs with their manual pages and
# documents, the editor files; korax-lsp when it was built.
korax_files() {
  {
    printf '%s\n' ./usr/bin/brexlo ./usr/bin/korax ./usr/share/doc/korax/README.md ./usr/share/doc/korax/changelog.gz \
      ./usr/share/doc/korax/copyright ./usr/share/man/man1/brexlo.1.gz ./usr/share/man/man1/korax.1.gz \
      ./usr/share/nvim/site/ftdetect/korax.vim ./usr/share/nvim/site/syntax/korax.vim \
      ./usr/share/vim/vimfiles/ftdetect/korax.vim ./usr/share/vim/vimfiles/syntax/korax.vim
    [ -e "$build/korax-lsp" ] && printf '%s\n' ./usr/bin/korax-lsp ./usr/share/man/man1/korax-lsp.1.gz
  } | LC_ALL=C sort
}

check_package korax "Package: korax|Version: 3.90|Architecture: $arch|Section: devel|Maintainer: |Depends: .*libc6|Description: two-pass cross-assembler" \
"$(korax_files)"
# The command-line package pulls in no Qt.
if dpkg-deb -f "$out/korax_3.90_$arch.deb" Depends | grep -qi 'qt'; then
  echo "korax depends on Qt: $(dpkg-deb -f "$out/korax_3.90_$arch.deb" Depends)"
  status=1
fi

if [ -e "$build/korax-gui" ]; then
  check_package korax-gui "Package: korax-gui|Version: 3.90|Depends: .*korax (= 3.90)|Depends: .*libqt6widgets|Maintainer: |Description: desktop front end" \
"./usr/bin/korax-gui
./usr/share/applications/korax-gui.desktop
./usr/share/doc/korax-gui/changelog.gz
./usr/share/doc/korax-gui/copyright
./usr/share/icons/hicolor/scalable/apps/korax-gui.svg
./usr/share/man/man1/korax-gui.1.gz
./usr/share/mime/packages/korax-asm.xml"
fi
exit $status
