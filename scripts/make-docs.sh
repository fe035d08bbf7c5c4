#!/usr/bin/env bash
# Regenerates the pictures in docs/ with velm-record, so they always show
# the program as it is: docs/startup.gif (the start-up: banner, box sweep,
# chime, flashing pictograms and the first seconds of the clock) and
# docs/clock.png (the whole screen of the running clock with an alarm set).
# Usage: scripts/make-docs.sh [BUILD_DIR]   (default: build, a Release build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" --target velm-record -j "$(nproc)"

mkdir -p docs
record=$build/velm-record
# Ten to ten, the classic pose for a clock, with the ticking on.
"$record" --start 10:09:52 --until +8 --gif docs/startup.gif
"$record" --start 07:29:30 --until +20 --snap +20=docs/clock.png -- 07:30
ls -l docs/startup.gif docs/clock.png
