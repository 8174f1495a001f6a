#!/usr/bin/env bash
# Fails when a tracked .cpp/.h file differs from what clang-format 14 makes
# of it with the repo's .clang-format, and names those files.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if ! out=$("$format" --style=file --dry-run --Werror "${files[@]}" 2>&1); then
  echo "check-format: these files differ from clang-format (run clang-format -i on them):" >&2
  grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$out" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2 \
    || echo "$out" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
