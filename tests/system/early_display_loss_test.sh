#!/usr/bin/env bash
# The X server closing the connection in velm's first moments, while SDL is
# still opening the display (and stderr is kept aside from the libraries'
# chatter): velm must end with status 1 and one line of its own that says
# the display was lost, not end in silence. A small proxy in front of a
# private Xvfb passes each connection's set-up reply and then closes it, so
# the loss comes at the same point every time.
# Usage: tests/system/early_display_loss_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool python3
start_xvfb

cat >"$work/cut_proxy.py" <<'PY'
# Listens at argv[1], forwards to the X server at argv[2]; sends each client
# the server's set-up reply and then closes the connection.
import socket, struct, sys, threading
def pump(src, dst):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                return
            dst.sendall(data)
    except OSError:
        pass
def read(sock, n):
    data = b""
    while len(data) < n:
        more = sock.recv(n - len(data))
        if not more:
            break
        data += more
    return data
def serve(client):
    server = socket.socket(socket.AF_UNIX)
    server.connect(sys.argv[2])
    threading.Thread(target=pump, args=(client, server), daemon=True).start()
    head = read(server, 8)
    body = read(server, struct.unpack("<H", head[6:8])[0] * 4) if len(head) == 8 else b""
    client.sendall(head + body)
    client.shutdown(socket.SHUT_RDWR)
    client.close()
    server.close()
listener = socket.socket(socket.AF_UNIX)
listener.bind(sys.argv[1])
listener.listen(8)
open(sys.argv[3], "w").close()
while True:
    threading.Thread(target=serve, args=(listener.accept()[0],), daemon=True).start()
PY

# The proxy's display number is reserved (its lock file taken) before the
# proxy binds its socket, so no X server and no other test can have it.
n=${display#:}
reserve_display
cut=${reserved_display#:}
python3 "$work/cut_proxy.py" "/tmp/.X11-unix/X$cut" "/tmp/.X11-unix/X$n" "$work/proxy-ready" &
proxy=$!
remember "$proxy"
for _ in $(seq 50); do [ -e "$work/proxy-ready" ] && break; sleep 0.1; done
[ -e "$work/proxy-ready" ] || fail "the proxy did not start"

DISPLAY=:$cut SDL_AUDIODRIVER=dummy timeout -s KILL 10 "$velm" >"$work/stdout.txt" 2>"$work/stderr.txt"
status=$?
[ "$status" -eq 1 ] || fail "exit status $status after the display was lost at start-up, not 1"
[ "$(wc -l <"$work/stderr.txt")" -eq 1 ] || fail "not one line on stderr: $(cat "$work/stderr.txt")"
grep -q "^velm: lost the display :$cut while starting" "$work/stderr.txt" ||
  fail "the line does not say that the display was lost: $(cat "$work/stderr.txt")"
[ -s "$work/stdout.txt" ] && fail "wrote on stdout"
echo "PASS: the display lost while starting: $(cat "$work/stderr.txt")"
