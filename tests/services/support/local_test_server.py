#!/usr/bin/python3
"""HTTP and HTTPS test server on 127.0.0.1 for the services' tests (standard library only).

Makes a test certificate authority and server certificates with the openssl command in --dir, binds
free ports on the loopback, prints one JSON line with the ports and the CA file, and serves until its
standard input closes or --lifetime seconds have passed, whichever comes first. With --ready FILE the
line goes to FILE instead (written whole, through a rename), and the server ends when FILE is removed
or the lifetime has passed: a Windows program under Wine cannot hand a Unix program its pipes.

Listeners: "https" (certificate for 127.0.0.1 from the test CA), "wronghost" (from the test CA, for
another host name), "untrusted" (self-signed for 127.0.0.1) and "http" (no TLS).

"/requests" followed by a path answers how many requests for that path have arrived so far and how
many of them the server still holds, as two numbers.
"""

import argparse
import collections
import http.server
import json
import os
import select
import socketserver
import ssl
import subprocess
import sys
import threading
import time

OPENSSL = "/usr/bin/openssl"
FEED = b'{"kestrovan-mixer":{"version":"1.2.0","page":"/downloads/kestrovan-mixer"}}'
ARRIVED = collections.Counter()
OPEN = collections.Counter()
REQUESTS_LOCK = threading.Lock()


def openssl(*args, cwd):
    subprocess.run([OPENSSL, *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    # RSA keys: Wine's certificate chain check cannot verify ECDSA signatures.
    def key(name):
        openssl("genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", name + ".key",
                cwd=folder)

    def leaf(name, alt_name, issuer):
        key(name)
        with open(os.path.join(folder, name + ".ext"), "w") as ext:
            ext.write("subjectAltName=%s\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                      "extendedKeyUsage=serverAuth\n" % alt_name)
        openssl("req", "-new", "-key", name + ".key", "-subj", "/CN=" + name, "-out", name + ".csr", cwd=folder)
        if issuer:
            signer = ["-CA", issuer + ".pem", "-CAkey", issuer + ".key", "-CAcreateserial"]
        else:
            signer = ["-signkey", name + ".key"]
        openssl("x509", "-req", "-in", name + ".csr", *signer, "-days", "2", "-sha256",
                "-extfile", name + ".ext", "-out", name + ".pem", cwd=folder)

    key("ca")
    # A name of its own for each run: test programs running side by side never mistake another
    # run's authority for theirs.
    subject = "/CN=Services test CA %d-%s" % (os.getpid(), os.urandom(4).hex())
    openssl("req", "-x509", "-new", "-key", "ca.key", "-subj", subject, "-days", "2",
            "-sha256", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-out", "ca.pem", cwd=folder)
    # The address as a DNS entry too: Wine's client matches the host only against DNS entries, while
    # OpenSSL matches an address only against IP entries.
    loopback = "IP:127.0.0.1,DNS:127.0.0.1"
    leaf("server", loopback, "ca")
    leaf("wronghost", "DNS:wrong-host.invalid", "ca")
    leaf("untrusted", loopback, None)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if status != 204:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def chunked(self, parts):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for part in parts:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            self.wfile.flush()
        self.wfile.write(b"0\r\n\r\n")

    def dribble(self, count, seconds):
        """A body of `count` bytes, one every `seconds`."""
        self.send_response(200)
        self.send_header("Content-Length", str(count))
        self.end_headers()
        for _ in range(count):
            self.wfile.write(b"d")
            self.wfile.flush()
            time.sleep(seconds)

    def do_GET(self):
        path = self.path
        if path.startswith("/requests/"):
            counted = path[len("/requests"):]
            with REQUESTS_LOCK:
                counts = b"%d %d" % (ARRIVED[counted], OPEN[counted])
            self.answer(200, counts)
            return
        with REQUESTS_LOCK:
            ARRIVED[path] += 1
            OPEN[path] += 1
        try:
            self.serve(path)
        finally:
            with REQUESTS_LOCK:
                OPEN[path] -= 1

    def serve(self, path):
        if path == "/exact":
            self.answer(200, b"a" * 65536)
        elif path == "/oversize":
            self.answer(200, b"a" * 65537)
        elif path == "/chunked":
            self.chunked([b'{"a":', b"[1,2]", b"}"])
        elif path == "/oversize-chunked":
            self.chunked([b"b" * 16384] * 4 + [b"b"])
        elif path == "/redirect":
            self.answer(301, b"moved", [("Location", "/exact")])
        elif path == "/found":
            self.answer(302, b"", [("Location", "/exact")])
        elif path == "/missing":
            self.answer(404, b"not here")
        elif path == "/nocontent":
            self.answer(204)
        elif path == "/empty":
            self.answer(200)
        elif path == "/stall-headers":
            # Silent until the client goes (its end of the connection turns readable) or a minute passes.
            select.select([self.connection], [], [], 60)
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.write(b"12345")
            self.wfile.flush()
            time.sleep(60)
        elif path == "/trickle":
            # Fast enough for any per-read timeout, too slow to finish within a call's deadline.
            self.dribble(1000, 0.2)
        elif path == "/drip":
            # Too fast for any limit on slow transfers, for ten minutes; the client stops it by closing
            # the connection.
            self.dribble(1200, 0.5)
        elif path == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"x" * 50)
            self.wfile.flush()
            self.close_connection = True
        elif path == "/echo":
            self.answer(200, (self.requestline + "\r\n" + str(self.headers)).encode())
        elif path == "/setcookie":
            self.answer(200, b"{}", [("Set-Cookie", "session=abc; Path=/")])
        elif path == "/updates.json":
            self.answer(200, FEED, [("Content-Type", "application/json")])
        else:
            self.answer(404)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = False

    def __init__(self, context):
        super().__init__(("127.0.0.1", 0), Handler)
        if context is not None:
            # The handshake runs in the request's own thread, so a failing client blocks nobody.
            self.socket = context.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped clients are what some tests are about


def tls_context(folder, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".key"))
    return context


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--lifetime", type=float, default=120)
    parser.add_argument("--ready")
    args = parser.parse_args()

    make_certificates(args.dir)
    servers = {
        "https": Server(tls_context(args.dir, "server")),
        "wronghost": Server(tls_context(args.dir, "wronghost")),
        "untrusted": Server(tls_context(args.dir, "untrusted")),
        "http": Server(None),
    }
    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()
    ports = {name: server.server_address[1] for name, server in servers.items()}
    ports["ca"] = os.path.join(args.dir, "ca.pem")
    if args.ready:
        with open(args.ready + ".tmp", "w") as ready:
            ready.write(json.dumps(ports) + "\n")
        os.rename(args.ready + ".tmp", args.ready)

        def end_when_ready_file_goes():
            while os.path.exists(args.ready):
                time.sleep(0.1)
            os._exit(0)

        threading.Thread(target=end_when_ready_file_goes, daemon=True).start()
    else:
        print(json.dumps(ports), flush=True)

        def end_when_stdin_closes():
            sys.stdin.buffer.read()
            os._exit(0)

        threading.Thread(target=end_when_stdin_closes, daemon=True).start()
    time.sleep(args.lifetime)
    os._exit(0)


if __name__ == "__main__":
    main()
