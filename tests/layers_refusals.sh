#!/bin/sh
# The layer guard run on a tree of known faults must fail and print exactly
# the refusals listed in the tree's refusals.txt.
# Usage: layers_refusals.sh GUARD TREE
set -u
guard=$1 tree=$2
out=$(sh "$guard" "$tree")
rc=$?
printf '%s\n' "$out" | diff -u "$tree/refusals.txt" - || exit 1
if [ $rc -ne 1 ]; then
  echo "the guard exited with $rc on a tree of faults"
  exit 1
fi
