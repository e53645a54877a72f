#!/usr/bin/env bash
# Fails when a tracked C++ file differs from the style in .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || true)
if [ -z "$files" ]; then
  echo "check-format: no git checkout, nothing checked"
  exit 0
fi
# shellcheck disable=SC2086
if ! clang-format --dry-run --Werror $files; then
  echo "check-format: run 'git ls-files '*.cpp' '*.h' | xargs clang-format -i' to fix" >&2
  exit 1
fi
echo "check-format: $(echo "$files" | wc -l) files in style"
