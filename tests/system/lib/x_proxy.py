"""A proxy in front of an X server, for the system tests that lose the
display at a chosen point of the protocol instead of whenever a killed
server happens to go.

  x_proxy.py MODE LISTEN_PATH SERVER_PATH READY_FILE

listens on the Unix socket LISTEN_PATH, forwards each connection to the X
server at SERVER_PATH and creates READY_FILE once it listens. MODE:

  cut-after-setup  sends each client the server's set-up reply and then
                   closes the connection (the display lost while the client
                   is still opening it);
  stop-reading     forwards both ways until the proxy gets SIGUSR1; then it
                   reads nothing more from its clients (shutdown of the
                   reading side), while their connections stay open: the
                   client sees no hang-up, and its next request meets a
                   socket whose reader has gone, as a write races a server
                   that ends (EPIPE, and SIGPIPE for a process that does not
                   ignore it).
"""
import signal
import socket
import struct
import sys
import threading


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


def cut_after_setup(client):
    server = socket.socket(socket.AF_UNIX)
    server.connect(sys.argv[3])
    threading.Thread(target=pump, args=(client, server), daemon=True).start()
    head = read(server, 8)
    body = read(server, struct.unpack("<H", head[6:8])[0] * 4) if len(head) == 8 else b""
    client.sendall(head + body)
    client.shutdown(socket.SHUT_RDWR)
    client.close()
    server.close()


clients = []
lock = threading.Lock()


def forward(client):
    server = socket.socket(socket.AF_UNIX)
    server.connect(sys.argv[3])
    with lock:
        clients.append(client)
    threading.Thread(target=pump, args=(client, server), daemon=True).start()
    threading.Thread(target=pump, args=(server, client), daemon=True).start()


def stop_reading(*_):
    with lock:
        for client in clients:
            try:
                client.shutdown(socket.SHUT_RD)
            except OSError:
                pass


def main():
    mode = sys.argv[1]
    serve = {"cut-after-setup": cut_after_setup, "stop-reading": forward}[mode]
    if mode == "stop-reading":
        signal.signal(signal.SIGUSR1, stop_reading)
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(sys.argv[2])
    listener.listen(8)
    open(sys.argv[4], "w").close()
    while True:
        threading.Thread(target=serve, args=(listener.accept()[0],), daemon=True).start()


main()
