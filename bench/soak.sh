#!/usr/bin/env bash
# The long-run soak (bench/soak.cpp) in a release build: eight simulated
# days with a 07:30 alarm (no hourly chime taken) and with a 07:00 alarm
# (the 07:00 chime taken each day), ticking on. Prints the real time per
# simulated day, the chimes, alarms and ticks, the memory from day 1 to
# day 8 and the end screen against a fresh run; exits 1 when a check fails.
# Usage: bench/soak.sh [BUILD_DIR] [DAYS]   (defaults: build 8)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
days=${2:-8}
cmake -S "$repo" --preset release -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target soak >/dev/null
status=0
for alarm in 07:30 07:00; do
  "$build/soak" "$alarm" "$days" || status=1
  echo
done
exit $status
