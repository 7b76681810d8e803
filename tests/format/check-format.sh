#!/usr/bin/env bash
# The C++ sources follow the committed .clang-format; the files that do not
# are named with the first difference. Fails with the reason when
# clang-format is not installed.
set -uo pipefail
root="$1"
if ! command -v clang-format >/dev/null; then
  echo "cannot check the layout: clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
cd "$root"
mapfile -d '' files < <(find src tests bench \( -name '*.cpp' -o -name '*.h' \) -print0)
# One process for all; the files are looked at one by one only when it fails.
clang-format --dry-run --Werror "${files[@]}" >/dev/null 2>&1 && exit 0
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "$f does not follow .clang-format (clang-format -i $f):"
    clang-format "$f" | diff "$f" - | head -n 6
  fi
done
exit 1
