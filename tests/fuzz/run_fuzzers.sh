#!/usr/bin/env bash
# Builds the fuzz harnesses (tests/fuzz/fuzz_*.cpp) with clang as libFuzzer
# programs under AddressSanitizer and UndefinedBehaviorSanitizer, runs each
# for a bounded time from its seed corpus, and prints per harness the
# executions, the corpus it grew and any finding.
#
# Usage: tests/fuzz/run_fuzzers.sh [SECONDS] [BUILD_DIR]
#   SECONDS    fuzzing time per harness (default 60); the harnesses run side
#              by side, so the whole run takes about that long plus the build
#   BUILD_DIR  the clang build folder (default build-fuzz in the repository)
#   FUZZERS="fuzz_draw_macro fuzz_psf_font" limits the run to those.
#
# The seeds in tests/fuzz/corpus/<harness>/ are copied into a working corpus,
# BUILD_DIR/corpus/<harness>/, which grows from run to run; the repository's
# seeds are left as they are. A crashing, leaking or hanging input is kept in
# BUILD_DIR/findings/<harness>/ and replays with BUILD_DIR/tests/fuzz/<harness>
# FILE, or with replay_<harness> FILE in any build. The log of each run is
# BUILD_DIR/logs/<harness>.log. Exits 1 when anything was found.
#
# Not part of `make test`: CI has no clang. Installs clang and its runtime
# (Debian's clang and libclang-rt-14-dev) when they are missing, with sudo
# when not root.
set -euo pipefail

repo=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-60}
build=${2:-$repo/build-fuzz}
mkdir -p "$build"
build=$(cd "$build" && pwd)

# --- A clang that can link libFuzzer -----------------------------------------
fuzzer_links() {
  local cxx=$1 probe
  command -v "$cxx" >/dev/null || return 1
  probe=$(mktemp -d)
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
    >"$probe/probe.cpp"
  "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1
  local ok=$?
  rm -rf "$probe"
  return $ok
}

cxx=""
for candidate in clang++-14 clang++; do
  if fuzzer_links "$candidate"; then cxx=$candidate; break; fi
done
if [ -z "$cxx" ]; then
  echo "Installing clang and libclang-rt-14-dev"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends clang libclang-rt-14-dev
  for candidate in clang++-14 clang++; do
    if fuzzer_links "$candidate"; then cxx=$candidate; break; fi
  done
  [ -n "$cxx" ] || { echo "run_fuzzers: no clang that links libFuzzer" >&2; exit 1; }
fi

# --- Build -------------------------------------------------------------------
harnesses=()
if [ -n "${FUZZERS:-}" ]; then
  read -r -a harnesses <<<"$FUZZERS"
else
  for src in "$repo"/tests/fuzz/fuzz_*.cpp; do harnesses+=("$(basename "$src" .cpp)"); done
fi

# The fuzz preset (CMakePresets.json), with the clang found above: coverage
# and sanitizers on every library, the libFuzzer driver only on the harness
# programs (tests/fuzz/CMakeLists.txt adds -fsanitize=fuzzer there).
cmake -S "$repo" --preset fuzz -B "$build" -DCMAKE_CXX_COMPILER="$cxx" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target "${harnesses[@]}" >"$build/build.log" 2>&1 ||
  { tail -50 "$build/build.log"; exit 1; }

# --- Run, side by side ---------------------------------------------------------
mkdir -p "$build/logs"
pids=()
for h in "${harnesses[@]}"; do
  corpus=$build/corpus/$h
  findings=$build/findings/$h
  mkdir -p "$corpus" "$findings"
  cp -n "$repo/tests/fuzz/corpus/$h"/* "$corpus/" 2>/dev/null || true
  # -timeout: one input running this long is a hang; the slowest harness
  # (a whole program run) takes well under a second per input.
  "$build/tests/fuzz/$h" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" >"$build/logs/$h.log" 2>&1 &
  pids+=($!)
done
statuses=()
for p in "${pids[@]}"; do
  if wait "$p"; then statuses+=(0); else statuses+=($?); fi
done

# --- Report --------------------------------------------------------------------
stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -1; }
found=0
printf '%-22s %12s %9s %8s %10s %8s  %s\n' harness executions exec/s corpus bytes new findings
for i in "${!harnesses[@]}"; do
  h=${harnesses[$i]}
  log=$build/logs/$h.log
  files=$(find "$build/corpus/$h" -type f | wc -l)
  bytes=$(find "$build/corpus/$h" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')
  artifacts=$(find "$build/findings/$h" -type f | wc -l)
  finding="none"
  if [ "$artifacts" -gt 0 ] || [ "${statuses[$i]}" -ne 0 ]; then
    finding="$artifacts file(s) in $build/findings/$h (exit ${statuses[$i]}; see $log)"
    found=1
  fi
  printf '%-22s %12s %9s %8s %10s %8s  %s\n' "$h" "$(stat number_of_executed_units "$log")" \
    "$(stat average_exec_per_sec "$log")" "$files" "$bytes" "$(stat new_units_added "$log")" "$finding"
done
exit $found
