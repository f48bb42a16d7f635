#!/bin/sh
# A real client: Neovim, headless, attaches korax-lsp to the example (an error and an
# include file; its file type found by the detection in editors/vim), waits for the
# diagnostics, asks for a definition in the include file, a hover value and a completion
# list, checks them and quits. The example's directory must be left as it was: names,
# sizes and times. Skipped (77) without nvim.
# Usage: neovim.sh KORAX_LSP SOURCE_DIR
server=$1
source=$2
command -v nvim >/dev/null 2>&1 || { echo "nvim not found: skipped"; exit 77; }
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/example" "$work/home"
cp "$source/tests/lsp/example/main.asm" "$source/tests/lsp/example/ports.inc" "$work/example/" || exit 1
snapshot() { (cd "$work/example" && ls -la --time-style=full-iso | sed 1d | awk '{print $5, $6, $7, $9}'); }
before=$(snapshot)
HOME="$work/home" XDG_CONFIG_HOME="$work/home" XDG_DATA_HOME="$work/home" XDG_STATE_HOME="$work/home" \
KORAX_LSP="$server" EXAMPLE_DIR="$work/example" \
  timeout 90 nvim --headless --clean -n -c "set rtp^=$source/editors/vim" -c "runtime ftdetect/korax.vim" \
    -c "luafile $source/tests/lsp/neovim.lua" </dev/null
status=$?
if [ $status -ne 0 ]; then echo "the Neovim session failed ($status)"; exit 1; fi
after=$(snapshot)
if [ "$before" != "$after" ]; then
  echo "the example's directory changed:"; echo "$before"; echo "--"; echo "$after"; exit 1
fi
echo "Neovim session passed"
