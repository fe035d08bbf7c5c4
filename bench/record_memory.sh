#!/usr/bin/env bash
# velm-record's peak memory and time on two long runs, whose memory must not
# depend on their length or on the number of snapshots:
#   - a simulated day with --gif, --tones, --final and a snapshot every
#     minute (1440 PNGs);
#   - a 12-hour run with --wav, into a file (its header corrected at the
#     end) and into a pipe (its length announced from --until).
# Peak RSS and wall time come from /usr/bin/time -v; the files go to a
# scratch folder that is removed at the end (about 4 GB for the WAV file).
# Usage: bench/record_memory.sh [BUILD_DIR]   (default build)
# Exits 1 when a run fails or peaks at 48 MiB or more.
set -euo pipefail
build=${1:-build}
record=$(cd "$build" && pwd)/velm-record
[ -x "$record" ] || { echo "no $record: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
limit_kib=$(( 48 * 1024 ))
failed=0

# measure NAME COMMAND...: runs it in the scratch folder, prints its peak
# RSS and time.
measure() {
  local name=$1
  shift
  if ! (cd "$work" && /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>"$work/err.txt"); then
    echo "$name: FAILED: $(cat "$work/err.txt")"
    failed=1
    return
  fi
  local kib elapsed
  kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
  elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ { print $2 }' "$work/time.txt")
  awk -v n="$name" -v k="$kib" -v e="$elapsed" 'BEGIN { printf "%-58s peak RSS %6.1f MiB, %s (m:ss)\n", n, k / 1024, e }'
  [ "$kib" -lt "$limit_kib" ] || { echo "  over 48 MiB"; failed=1; }
}

snaps=()
for minute in $(seq 1 1440); do snaps+=(--snap "+$(( minute * 60 ))=snap-$minute.png"); done
measure "a day: --gif --tones --final, 1440 snapshots" \
  "$record" --until +86400 --gif day.gif --tones day.csv --final day.png "${snaps[@]}"
echo "  $(ls "$work"/snap-*.png | wc -l) snapshots, GIF $(( $(stat -c %s "$work/day.gif") / 1048576 )) MiB"
rm -f "$work"/snap-*.png "$work"/day.*
measure "an hour: the same without snapshots, for comparison" \
  "$record" --until +3600 --gif hour.gif --tones hour.csv --final hour.png
rm -f "$work"/hour.*
measure "12 hours: --wav into a file" "$record" --until +43200 --wav long.wav
echo "  WAV $(( $(stat -c %s "$work/long.wav") / 1048576 )) MiB"
rm -f "$work/long.wav"
measure "12 hours: --wav into a pipe (- | wc -c)" sh -c "'$record' --until +43200 --wav - | wc -c"
echo "  $(( $(cat "$work/out.txt") / 1048576 )) MiB through the pipe"
[ "$failed" -eq 0 ] && echo "RESULT: ok" || echo "RESULT: FAILED"
exit "$failed"
