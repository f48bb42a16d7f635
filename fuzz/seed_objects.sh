#!/bin/sh
# seed_objects.sh KORAX OUTDIR DIR...: assembles every source of the directories with /o
# in a scratch directory (include files beside it) and keeps the object files it makes.
set -u
korax=$(readlink -f "$1"); out=$(readlink -f "$2"); shift 2
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
for dir in "$@"; do
  for src in "$dir"/*.asm; do
    [ -f "$src" ] || continue
    rm -rf "$scratch"/*
    cp "$src" "$scratch"/
    cp "$dir"/*.inc "$scratch"/ 2>/dev/null
    name=$(basename "$src" .asm)
    (cd "$scratch" && "$korax" /q /o "$name.asm" >/dev/null 2>&1)
    [ -f "$scratch/$name.O" ] && cp "$scratch/$name.O" "$out/$name.O"
  done
done
exit 0
