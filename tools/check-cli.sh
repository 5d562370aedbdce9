#!/usr/bin/env bash
# kivodesk --version and --help print and end, creating no file in the
# working folder (no HM.db3, no library, no log). Run by CTest.
set -euo pipefail
program="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
cd "$dir"
export HOME="$dir"
version="$(QT_QPA_PLATFORM=offscreen "$program" --version)"
[[ "$version" =~ ^kivodesk\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "unexpected --version: $version"; exit 1; }
help="$(QT_QPA_PLATFORM=offscreen "$program" --help)"
grep -q -- "--version" <<<"$help" || { echo "--help does not name --version"; exit 1; }
left="$(ls -A "$dir")"
[ -z "$left" ] || { echo "files created: $left"; exit 1; }
echo "1 passed, 0 failed"
