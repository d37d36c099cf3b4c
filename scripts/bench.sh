#!/usr/bin/env bash
# The benchmarks of `make bench`: the pattern scanner, the XML check and the checker's day report
# (native build), then live editing and a cluttered folder's cost in the stand-in game under Wine.
# Figures, not a test.
#   scripts/bench.sh NATIVE_BUILD WINDOWS_BUILD [ARG...]   ARGs go to the three native benchmarks;
#   --quick, a small workload run once, to all five, the two under Wine side by side.
set -euo pipefail
native=$1
windows=$2
shift 2
args=("$@")
live=()
for arg in "$@"; do
    [ "$arg" = --quick ] && live=(--quick)
done
# Colour codes only on a terminal: in a file or a pipe they are noise.
[ -t 1 ] || args+=(--benchmark_color=false)

# Debian's library says so before each benchmark's table; what it means for the figures, once.
library=$(ldd "$native/bench/pattern_bench" | awk '/libbenchmark/ { print $3 }')
if [ -n "$library" ] && grep -q 'Library was built as DEBUG' "$library"; then
    cat <<'NOTE'
About "***WARNING*** Library was built as DEBUG" below: Debian builds its Google Benchmark library
without optimisation. That slows only the library's own bookkeeping around the measurements (its
timing loop and its reports). The code measured is this project's, built optimised, and the
figures compare scans timed side by side in the same run: they hold.

NOTE
fi
"$native/bench/pattern_bench" "${args[@]}"
"$native/bench/check_bench" "${args[@]}"
"$native/bench/dayreport_bench" "${args[@]}"
bench=$(dirname "$0")/../bench
if [ ${#live[@]} -eq 0 ]; then
    "$bench/live_bench.py" --build "$windows"
    "$bench/folder_bench.py" --build "$windows"
else
    # A quick run's figures mean little: the two play side by side, the folder's printed after.
    folder_output=$(mktemp)
    trap 'rm -f "$folder_output"' EXIT
    "$bench/folder_bench.py" --build "$windows" --quick >"$folder_output" 2>&1 &
    folder_bench=$!
    status=0
    "$bench/live_bench.py" --build "$windows" --quick || status=$?
    wait "$folder_bench" || status=$?
    cat "$folder_output"
    exit "$status"
fi
