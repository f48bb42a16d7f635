#!/bin/sh
# The manual page renders without warnings: checked with mandoc where it is installed,
# otherwise with man-db's man; skipped (77) with neither.
set -u
page=$1
if command -v mandoc >/dev/null 2>&1; then
  warnings=$(mandoc -T lint -W warning "$page" 2>&1)
elif man --version 2>/dev/null | grep -q '^man '; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
else
  echo "neither mandoc nor man-db found: skipped"
  exit 77
fi
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
