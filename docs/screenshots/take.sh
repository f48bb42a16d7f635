#!/bin/sh
# Takes the README's pictures from the real program under a virtual X server with a small
# window manager, so that the title bars show the captions:
#   xvfb-run -a -s "-screen 0 1024x768x24" docs/screenshots/take.sh build/korax-gui docs/screenshots
# Needs xvfb, openbox, xdotool, x11-apps (xwd) and imagemagick; the build does not.
set -eu
program=$(realpath "$1")
out=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d /tmp/kxshots-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/firmware"
cp "$program" "$work/bin/korax-gui"
cp "$here/../../examples/counter14.asm" "$work/firmware/"
# The window reads its settings from beside the program; the main window is only shown,
# so its source name need not exist.
printf '[KORAXWIN]\r\nSourceFile=/home/user/firmware/counter14.asm\r\nProcessor=K14302\r\nXrefFile=ON\r\n' \
  >"$work/bin/QUIBEL.INI"

openbox >/dev/null 2>&1 &
wm=$!
sleep 1
frame() { xwininfo -id "$1" -tree | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p'; }

"$work/bin/korax-gui" &
pid=$!
sleep 2
wid=$(xdotool search --name "KORAX v.* - Quenlat" | head -1)
xdotool mousemove --window "$wid" 300 18  # over the source field: its hint in the status panel
sleep 1
xwd -silent -id "$(frame "$wid")" | convert xwd:- "png:$out/main-window.png"
kill $pid

"$work/bin/korax-gui" "$work/firmware/counter14.asm" &
pid=$!
sleep 2
wid=$(xdotool search --name "^KORAX v[0-9.]*$" | head -1)
xwd -silent -id "$(frame "$wid")" | convert xwd:- "png:$out/progress-window.png"
kill $pid
kill $wm
