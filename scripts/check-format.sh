#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says (clang-format --dry-run
# --Werror): names the files that differ and fails when there is one. To fix them:
#   git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
# One run over all files; each difference is reported as "<file>:<line>:<column>: error: ...".
if report=$(printf '%s\0' "${files[@]}" | xargs -0 clang-format --dry-run --Werror 2>&1); then
  echo "${#files[@]} C++ files formatted as .clang-format says"
  exit 0
fi
echo "not formatted as .clang-format says (clang-format -i <file> fixes it):" >&2
grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/  /' >&2 ||
  echo "$report" >&2
exit 1
