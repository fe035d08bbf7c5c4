#!/usr/bin/env bash
# Checks that every C++ file under src/, tools/, tests/ and bench/ is formatted as .clang-format
# says, with Debian's clang-format; lists the files that differ and exits 1 when any does.
#
# Usage: scripts/check-format.sh            check (make format-check)
#        scripts/check-format.sh --diff     check, and show what formatting would change
#        scripts/check-format.sh --fix      format the files in place (make format)
# CLANG_FORMAT names the program to use; by default clang-format-14 (Debian 12's, which the
# tree is formatted with) or else clang-format. Another version may break some lines otherwise.
# `scripts/install-deps.sh --test` installs it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

mode=check
case "${1:-}" in
  "") ;;
  --diff) mode=diff ;;
  --fix) mode=fix ;;
  *) echo "usage: $0 [--diff | --fix]" >&2; exit 2 ;;
esac

clang_format=${CLANG_FORMAT:-}
if [ -z "$clang_format" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null; then clang_format=$candidate; break; fi
  done
fi
if [ -z "$clang_format" ] || ! command -v "$clang_format" >/dev/null; then
  echo "check-format: no clang-format (scripts/install-deps.sh --test installs Debian's)" >&2
  exit 2
fi

# The tracked C++ files, or every one on disk outside a git checkout.
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [ -f "$f" ] && files+=("$f")
  done < <(git ls-files -z -- 'src/*' 'tools/*' 'tests/*' 'bench/*' |
           grep -zE '\.(cpp|cc|h|hpp)$' || true)
else
  while IFS= read -r -d '' f; do files+=("$f"); done < <(
    find src tools tests bench -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' \
      -o -name '*.hpp' \) -print0 | sort -z)
fi
[ ${#files[@]} -gt 0 ] || { echo "check-format: no C++ files found" >&2; exit 2; }

if [ "$mode" = fix ]; then
  "$clang_format" --style=file -i "${files[@]}"
  echo "check-format: formatted ${#files[@]} files with $("$clang_format" --version)"
  exit 0
fi

differ=()
for f in "${files[@]}"; do
  if ! "$clang_format" --style=file "$f" | cmp -s - "$f"; then
    differ+=("$f")
    if [ "$mode" = diff ]; then
      "$clang_format" --style=file "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - || true
    fi
  fi
done
if [ ${#differ[@]} -gt 0 ]; then
  echo "check-format: ${#differ[@]} of ${#files[@]} files are not formatted as .clang-format says" \
       "($("$clang_format" --version)); \`make format\` formats them:" >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
echo "check-format: all ${#files[@]} files are formatted"
