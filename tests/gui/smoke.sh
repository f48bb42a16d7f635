#!/bin/sh
# Smoke test of the real desktop program under a virtual X server: started with a source
# as its parameter (as a file manager starts it), it assembles at once and, with /q, ends
# by itself with the exit code of the run. Arguments: xvfb-run, korax-gui, the source tree.
set -u
xvfb=$1 program=$2 tree=$3
dir=$(mktemp -d /tmp/kxsmoke-XXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
cp "$tree/examples/counter14.asm" "$dir/"
mkdir "$dir/with blank"
printf '        PROCESSOR K14302\n        GOTO NOWHERE\n        END\n' > "$dir/with blank/bad.asm"
ini="$(dirname "$program")/QUIBEL.INI"
[ -e "$ini" ] && had_ini=1 || had_ini=0
fail=0

# A display number of its own, so that runs on one machine do not meet.
run() {
  "$xvfb" -a -n $((100 + $$ % 500)) -s "-screen 0 1024x768x24" "$program" "$@" >"$dir/out.txt" 2>&1
}

run "$dir/counter14.asm" /q
status=$?
if [ "$status" -ne 0 ]; then echo "counter14: exit code $status, expected 0"; cat "$dir/out.txt"; fail=1; fi
if ! cmp -s "$dir/counter14.HEX" "$tree/tests/golden/examples/counter14.HEX"; then
  echo "counter14: the hex file differs from the hand-worked one"; fail=1
fi

run "$dir/with blank/bad.asm" /q
status=$?
if [ "$status" -ne 1 ]; then echo "bad.asm: exit code $status, expected 1"; cat "$dir/out.txt"; fail=1; fi
if [ -e "$dir/with blank/bad.HEX" ]; then echo "bad.asm: a hex file was written after errors"; fail=1; fi
if ! grep -q 'error\[113\]' "$dir/out.txt"; then echo "bad.asm: no error 113 reported"; cat "$dir/out.txt"; fail=1; fi

if [ "$had_ini" = 0 ] && [ -e "$ini" ]; then echo "a start with parameters wrote $ini"; fail=1; fi
[ "$fail" = 0 ] && echo "korax-gui smoke test passed"
exit $fail
