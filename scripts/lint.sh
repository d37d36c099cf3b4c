#!/usr/bin/env bash
# Style checked, not hoped for: C++ formatting (clang-format, as .clang-format says), shellcheck on
# the shell scripts and pyflakes on the Python, over every file git tracks or would track.
# Prints each finding and fails when there is one; `clang-format -i FILE` fixes the formatting.
set -euo pipefail
cd "$(dirname "$0")/.."

files() { git ls-files --cached --others --exclude-standard "$@"; }

status=0
mapfile -t cpp < <(files -- 'src/*' 'sim/*' 'tests/*' 'bench/*' 'cmake/*' |
    grep -E '\.(c|cc|cpp|h|hpp)$' || true)
if [ ${#cpp[@]} -gt 0 ] && ! clang-format --dry-run -Werror "${cpp[@]}"; then
    echo "lint: C++ formatting differs; run clang-format -i on the files named above" >&2
    status=1
fi

mapfile -t shell < <(files | while read -r file; do
    [ -f "$file" ] || continue
    case "$file" in
    *.sh) echo "$file" ;;
    *.py | *.md | *.txt | *.golden | *.scn) ;;
    *) head -n 1 "$file" | grep -qE '^#!.*\b(ba)?sh\b' && echo "$file" ;;
    esac
done)
if [ ${#shell[@]} -gt 0 ] && ! shellcheck "${shell[@]}"; then
    echo "lint: shellcheck found the problems above" >&2
    status=1
fi

mapfile -t python < <(files -- '*.py')
if [ ${#python[@]} -gt 0 ] && ! pyflakes3 "${python[@]}"; then
    echo "lint: pyflakes found the problems above" >&2
    status=1
fi
if [ $status -eq 0 ]; then
    echo "lint: clean (clang-format, shellcheck, pyflakes)"
fi
exit $status
