#!/usr/bin/env python3
"""A loopback HTTPS proxy for tests of the real executable.

The executable's server base is compiled in (https://downloads.qor.example in test builds). Run with
https_proxy pointing here, every CONNECT, whatever host it names, is tunnelled to the sample server
on 127.0.0.1:TARGET_PORT; the sample server's certificate names the compiled-in host, so TLS is
verified as usual.

    connect_proxy.py --target-port N --port-file FILE [--log FILE]

Listens on 127.0.0.1 on a free port, writes the port to FILE, and runs until killed.
"""
import argparse
import select
import socket
import socketserver
import sys

IDLE_LIMIT_SECONDS = 120


class TunnelHandler(socketserver.StreamRequestHandler):
    def handle(self):
        request_line = self.rfile.readline(65536).decode("latin-1").strip()
        while self.rfile.readline(65536) not in (b"\r\n", b"\n", b""):
            pass  # the request's headers are not needed
        if self.server.log:
            with open(self.server.log, "a", encoding="utf-8") as log:
                log.write(request_line + "\n")
        if not request_line.startswith("CONNECT "):
            self.wfile.write(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        try:
            upstream = socket.create_connection(("127.0.0.1", self.server.target_port), timeout=10)
        except OSError:
            self.wfile.write(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        with upstream:
            self.wfile.write(b"HTTP/1.1 200 Connection Established\r\n\r\n")
            self.wfile.flush()
            self.pump(self.connection, upstream)

    @staticmethod
    def pump(client, upstream):
        sockets = [client, upstream]
        while True:
            readable, _, _ = select.select(sockets, [], [], IDLE_LIMIT_SECONDS)
            if not readable:
                return
            for source in readable:
                data = source.recv(262144)
                if not data:
                    return
                (upstream if source is client else client).sendall(data)


class ProxyServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target-port", type=int, required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log")
    args = parser.parse_args()
    with ProxyServer(("127.0.0.1", 0), TunnelHandler) as server:
        server.target_port = args.target_port
        server.log = args.log
        with open(args.port_file, "w", encoding="ascii") as port_file:
            port_file.write(str(server.server_address[1]))
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
