#!/usr/bin/env bash
# The X server closing the connection in velm's first moments, while SDL is
# still opening the display (and stderr is kept aside from the libraries'
# chatter): velm must end with status 1 and one line of its own that says
# the display was lost, not end in silence. A small proxy in front of a
# private Xvfb (lib/x_proxy.py) passes each connection's set-up reply and
# then closes it, so the loss comes at the same point every time.
# Usage: tests/system/early_display_loss_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool python3
start_xvfb

start_x_proxy cut-after-setup cut
cut=${proxy_display#:}

DISPLAY=:$cut SDL_AUDIODRIVER=dummy timeout -s KILL 10 "$velm" >"$work/stdout.txt" 2>"$work/stderr.txt"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status after the display was lost at start-up, not 1"
[ "$(wc -l <"$work/stderr.txt")" -eq 1 ] || fail "not one line on stderr: $(cat "$work/stderr.txt")"
grep -q "^velm: lost the display :$cut while starting" "$work/stderr.txt" ||
  fail "the line does not say that the display was lost: $(cat "$work/stderr.txt")"
[ -s "$work/stdout.txt" ] && fail "wrote on stdout"
echo "PASS: the display lost while starting: $(cat "$work/stderr.txt")"
