#!/usr/bin/env python3
"""The installer's sample distribution server: HTTPS on 127.0.0.1, with scripted faults.

Usage:
  sample_server.py --root DIR --certs DIR [--rules FILE] [--log FILE] [--port-file FILE] [--port N]
                   [--host NAME ...]

It serves the files under --root (GET only) over HTTPS, HTTP/1.1 with keep-alive, one thread per
connection, on 127.0.0.1 and the given port (default 0: a free one). Once it listens it prints
"listening on PORT" and writes PORT to --port-file (atomically). It makes a CA (ca.pem) and a
server certificate for 127.0.0.1, localhost and each --host in --certs when they are missing (certs.py);
clients trust ca.pem. Every request line it receives is appended to --log as received, one per
line, before anything else happens with the request. SIGTERM ends it.

Rules
-----
--rules names a JSON file that is read again for every request, so a test may rewrite it at any
time. It maps a request path (percent-decoded, without the query) to a rule object. A key that
ends in "/*" matches every path below it; an exact key wins over "/*" keys, a longer "/*" key
over a shorter one. A path without a rule is served from --root (404 when missing).

Every field is optional:

  status        int; default 200 (302 with "redirect"). The status line's code.
  reason        str; default the standard phrase of the status.
  headers       {"Name": "value"} or [["Name", "value"], ...]: extra response headers, as given
                ("Content-Type" among them; the server sends no Content-Type of its own).
  body          str: the body, encoded with "body_charset" (a Python codec, default "utf-8").
  body_hex      str: the body as hexadecimal digits.
  body_file     str: the body is this file under --root. Without body, body_hex and body_file
                the body is the file under --root named by the request path; when that is
                missing, a rule with a "status" sends an empty body, any other gets 404.
  encoding      "gzip" | "deflate" | "zstd": the body is content-coded so (deflate in the zlib
                format; zstd by the zstd CLI) and "Content-Encoding" is sent.
  members       int, with "gzip": the body is coded as this many gzip members in a row, each
                holding its share of the bytes (default 1).
  coded_cut     int or "half": the (coded) body keeps only its first N bytes (a negative N drops
                its last -N bytes; "half" keeps the first half), and is then framed as if whole.
  coded_append_hex  str: these bytes (hexadecimal digits) follow the (coded) body, framed with it.
  chunked       true: the body goes out with "Transfer-Encoding: chunked", each write one chunk
                and the last chunk after them, and without a Content-Length.
  content_length  absent: the exact length of the (coded) body is sent. null: no Content-Length,
                and the connection closes after the body (with a TLS close). A string or number: sent verbatim, and
                the connection closes after the body.
  truncate      int: only the first N bytes of the (coded) body are sent; then the connection is
                dropped without a TLS close.
  stall_before_headers  seconds: wait this long after the request before answering at all.
  stall_after   int: after N body bytes, wait "stall" seconds (default 30), then drop the
                connection.
  reset         true: a connection dropped by "truncate" or "stall_after" is reset (TCP RST)
                rather than shut down.
  chunk_size    int: the body goes out in writes of this many bytes (default: 262144).
  chunk_delay   seconds: pause between two writes.
  gate          str: a path prefix; before write k (k = 1, 2, ...; write 0 goes at once) the
                server waits until the file "<gate>.<k>" exists, at most 10 s. Lets a test
                release each piece of a body only after it has seen the one before.
  redirect      str: the Location value (absolute or relative, sent as given).
  hops          true, on a "/*" key "/P/*": "/P/N" with N > 0 redirects (302) to "/P/N-1";
                "/P/0" is answered by the rest of the rule. So "/P/30" takes exactly 30 hops.
  auth          "user:password": 401 with a Basic challenge unless the request carries those
                credentials as Basic authentication.
  echo          true: the body is a JSON object {"path": raw request path, "headers": {name:
                value}, "sni": the TLS server name or null}, Content-Type application/json.
  close         true: "Connection: close" and the connection closes after the response.

Example:
  {"/missing.txt": {"status": 404},
   "/slow/*": {"body": "abc", "chunk_size": 1, "chunk_delay": 0.2},
   "/loop": {"redirect": "/loop"}}
"""

import argparse
import base64
import gzip
import http.server
import json
import os
import posixpath
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import certs  # noqa: E402

GATE_WAIT_SECONDS = 10
DEFAULT_STALL_SECONDS = 30
DEFAULT_WRITE_SIZE = 262144


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "QorSampleServer/1"

    def version_string(self):
        return self.server_version

    def parse_request(self):
        self.server.log_request_line(self.raw_requestline)
        return super().parse_request()

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def do_GET(self):
        try:
            self.answer()
        except (ConnectionError, ssl.SSLError, TimeoutError, OSError):
            self.close_connection = True

    def answer(self):
        raw_path = self.path.split("?", 1)[0]
        path = urllib.parse.unquote(raw_path)
        rule, rule_key = self.server.rule_for(path)
        if rule.get("stall_before_headers"):
            time.sleep(float(rule["stall_before_headers"]))
        if rule.get("auth") and not self.authorised(rule["auth"]):
            return self.send_simple(401, {"WWW-Authenticate": 'Basic realm="qor"'})
        hop = hop_target(rule, rule_key, path)
        if hop is not None:
            return self.send_simple(302, {"Location": hop})
        if "redirect" in rule:
            return self.send_simple(int(rule.get("status", 302)), {"Location": rule["redirect"]}, rule)
        if rule.get("echo"):
            return self.send_echo(raw_path)
        body = self.body_for(rule, path)
        if body is None and "status" not in rule:
            return self.send_simple(404)
        self.send_body(rule, body or b"")

    def authorised(self, credentials):
        expected = "Basic " + base64.b64encode(credentials.encode("utf-8")).decode("ascii")
        return self.headers.get("Authorization") == expected

    def body_for(self, rule, path):
        if "body" in rule:
            return rule["body"].encode(rule.get("body_charset", "utf-8"))
        if "body_hex" in rule:
            return bytes.fromhex(rule["body_hex"])
        file = self.server.file_under_root(rule.get("body_file", path))
        if file is None:
            return None
        with open(file, "rb") as stream:
            return stream.read()

    def send_simple(self, status, headers=None, rule=None):
        rule = rule or {}
        self.send_response(status, rule.get("reason"))
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        for name, value in extra_headers(rule):
            self.send_header(name, value)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def send_echo(self, raw_path):
        sni = getattr(self.connection, "qor_server_name", None)
        body = json.dumps({"path": raw_path, "headers": dict(self.headers.items()), "sni": sni}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_body(self, rule, body):
        status = int(rule.get("status", 200))
        self.send_response(status, rule.get("reason"))
        for name, value in extra_headers(rule):
            self.send_header(name, value)
        if rule.get("encoding"):
            body = content_coded(body, rule["encoding"], int(rule.get("members", 1)))
            self.send_header("Content-Encoding", rule["encoding"])
        body = reshaped(body, rule)
        if rule.get("chunked"):
            self.send_header("Transfer-Encoding", "chunked")
        elif "content_length" not in rule:
            self.send_header("Content-Length", str(len(body)))
        else:
            if rule["content_length"] is not None:
                self.send_header("Content-Length", str(rule["content_length"]))
            self.close_connection = True
        if rule.get("close"):
            self.close_connection = True
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()
        self.write_pieces(rule, body)

    def write_pieces(self, rule, body):
        limit = len(body) if rule.get("truncate") is None else min(len(body), int(rule["truncate"]))
        stall_after = rule.get("stall_after")
        size = int(rule.get("chunk_size", DEFAULT_WRITE_SIZE))
        sent = 0
        index = 0
        while sent < limit:
            if stall_after is not None and sent >= int(stall_after):
                break
            end = min(limit, sent + size)
            if stall_after is not None:
                end = min(end, int(stall_after))
            if index > 0:
                self.pace(rule, index)
            self.write_piece(rule, body[sent:end])
            sent = end
            index += 1
        if rule.get("chunked") and sent == len(body):
            self.wfile.write(b"0\r\n\r\n")
        if stall_after is not None:
            time.sleep(float(rule.get("stall", DEFAULT_STALL_SECONDS)))
            self.drop_connection(rule.get("reset"))
        elif sent < len(body):
            self.drop_connection(rule.get("reset"))

    def write_piece(self, rule, piece):
        if rule.get("chunked"):
            piece = b"%x\r\n" % len(piece) + piece + b"\r\n"
        self.wfile.write(piece)

    def pace(self, rule, index):
        if rule.get("chunk_delay"):
            time.sleep(float(rule["chunk_delay"]))
        if rule.get("gate"):
            gate = "%s.%d" % (rule["gate"], index)
            deadline = time.monotonic() + GATE_WAIT_SECONDS
            while not os.path.exists(gate) and time.monotonic() < deadline:
                time.sleep(0.005)

    def drop_connection(self, reset=False):
        self.close_connection = True
        self.server.drop(self.connection, reset)


def extra_headers(rule):
    headers = rule.get("headers", {})
    return headers.items() if isinstance(headers, dict) else [tuple(pair) for pair in headers]


def hop_target(rule, rule_key, path):
    if not rule.get("hops") or not rule_key.endswith("/*"):
        return None
    prefix = rule_key[:-1]
    count = path[len(prefix):]
    if not count.isdigit() or int(count) == 0:
        return None
    return prefix + str(int(count) - 1)


def content_coded(body, coding, members=1):
    if coding == "gzip":
        share = -(-len(body) // members) if body else 1
        return b"".join(gzip.compress(body[at:at + share], mtime=0) for at in range(0, max(len(body), 1), share))
    if coding == "deflate":
        return zlib.compress(body)
    if coding == "zstd":
        return subprocess.run(["zstd", "-q", "-c", "-"], input=body, check=True, capture_output=True).stdout
    raise ValueError("unknown content coding: " + coding)


def reshaped(body, rule):
    """The body after "coded_cut" and "coded_append_hex"."""
    cut = rule.get("coded_cut")
    if cut == "half":
        body = body[:len(body) // 2]
    elif cut is not None:
        body = body[:int(cut)]
    return body + bytes.fromhex(rule.get("coded_append_hex", ""))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = False

    def __init__(self, port, handler, context, root, rules_file, log_file):
        super().__init__(("127.0.0.1", port), handler)
        self.context = context
        self.root = os.path.realpath(root)
        self.rules_file = rules_file
        self.log_file = log_file
        self.log_lock = threading.Lock()
        self.dropped = set()

    def finish_request(self, request, client_address):
        # TLS per connection, in the connection's own thread: a slow handshake stalls no one else.
        request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            connection = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            self.RequestHandlerClass(connection, client_address, self)
        except (ConnectionError, ssl.SSLError, TimeoutError, OSError):
            pass
        finally:
            self.close_connection(connection)

    def close_connection(self, connection):
        if id(connection) in self.dropped:
            self.dropped.discard(id(connection))
            return
        try:
            connection.unwrap()  # a TLS close, so that a body read to the end has really ended
        except (ssl.SSLError, OSError, ValueError):
            pass
        connection.close()

    def drop(self, connection, reset=False):
        self.dropped.add(id(connection))
        try:
            if reset:
                # A zero linger time makes the close send RST instead of FIN.
                connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            else:
                connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        connection.close()

    def log_request_line(self, raw_line):
        if not self.log_file:
            return
        line = raw_line.decode("latin-1").rstrip("\r\n")
        with self.log_lock, open(self.log_file, "a", encoding="utf-8") as log:
            log.write(line + "\n")

    def rule_for(self, path):
        rules = {}
        if self.rules_file and os.path.exists(self.rules_file):
            with open(self.rules_file, encoding="utf-8") as file:
                rules = json.load(file)
        if path in rules:
            return rules[path], path
        best = None
        for key in rules:
            if key.endswith("/*") and path.startswith(key[:-1]) and (best is None or len(key) > len(best)):
                best = key
        return (rules[best], best) if best else ({}, "")

    def file_under_root(self, path):
        relative = posixpath.normpath("/" + path).lstrip("/")
        file = os.path.realpath(os.path.join(self.root, relative))
        if not (file == self.root or file.startswith(self.root + os.sep)) or not os.path.isfile(file):
            return None
        return file


def tls_context(paths):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(paths["server.pem"], paths["server.key"])

    def remember_server_name(connection, server_name, _context):
        connection.qor_server_name = server_name

    context.sni_callback = remember_server_name
    return context


def main():
    parser = argparse.ArgumentParser(description="The installer's sample HTTPS distribution server.")
    parser.add_argument("--root", required=True)
    parser.add_argument("--certs", required=True)
    parser.add_argument("--rules")
    parser.add_argument("--log")
    parser.add_argument("--port-file")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--host", action="append", default=[])
    arguments = parser.parse_args()

    context = tls_context(certs.make_certificates(arguments.certs, arguments.host))
    server = Server(arguments.port, Handler, context, arguments.root, arguments.rules, arguments.log)
    port = server.server_address[1]
    if arguments.port_file:
        partial = arguments.port_file + ".partial"
        with open(partial, "w", encoding="ascii") as file:
            file.write(str(port))
        os.replace(partial, arguments.port_file)
    print("listening on %d" % port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
