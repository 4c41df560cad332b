#!/usr/bin/env python3
"""A stand-in for the chart vendor's servers, for tests on loopback.

HTTPS (certificate from a throw-away authority made here with openssl):
  POST /GetAccount_v2.xml   the account service
  GET  /<path>              files below --dir (index files, zip archives)
Plain HTTP on a second port:
  GET  /<path>              files below --dir (thumbnails under /kav/)
A second HTTPS server (same certificate) on a third port, answering 404 to
everything: a stranger that redirects may point at, whose requests are
logged with "server": "second".

The account is read from <workdir>/account.json at every request:
  {"email": ..., "password": ..., "api_key": ..., "app_id": "30000",
   "products": [{"sku", "name", "type", "purchase_url",
                 "maplib": {"code", "basedir", "index", ...} | "data": text}],
   "reply": raw body that replaces the generated one}
In "basedir", "index" and "data", "{https}" and "{http}" stand for the
service's own base addresses.

Failure modes come from <workdir>/modes.json, also read at every request:
  [{"mode": m, "path": prefix, "count": n, "delay": seconds}]
The first rule whose prefix starts the request path applies; "count" (when
given) is how many requests it still applies to. Modes: slow, cut, 404, 500,
notxml, notbase64, redirect_http, redirect (a "status" of 301, 302, 303, 307
or 308 to "to": "same" (this server, path "location", the request's path by
default), "second" (the second HTTPS server) or "localhost" (this port by
that name)), corrupt_zip, trickle (the body in pieces of
"chunk" bytes, "delay" seconds apart, for downloads that are still running),
huge_length (a Content-Length of "length" bytes, 5 GiB by default, before the
real body), endless (no length, chunked: "bytes" bytes of junk, 1 GiB by
default).

Files are served with a strong ETag (of their bytes), a Last-Modified date
and "Accept-Ranges: bytes", and a request "Range: bytes=N-" gets the rest
of the file (206) unless an If-Range names another version; a rule with
"ranges": false offers none of this.

Every request is appended to <workdir>/requests.jsonl. When both ports
listen, one JSON line with the ports and the CA bundle goes to stdout.
"""

import argparse
import base64
import email.utils
import hashlib
import html
import http.server
import json
import os
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

LOCK = threading.Lock()


def make_certificates(workdir):
    """A CA and a server certificate for 127.0.0.1 and localhost."""
    ca_key = os.path.join(workdir, "ca.key")
    ca_pem = os.path.join(workdir, "ca.pem")
    key = os.path.join(workdir, "server.key")
    csr = os.path.join(workdir, "server.csr")
    pem = os.path.join(workdir, "server.pem")
    ext = os.path.join(workdir, "server.ext")

    def run(*args):
        subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_pem,
        "-days", "2", "-subj", "/CN=kav test authority",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
        "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "basicConstraints=CA:FALSE\n"
                "extendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial",
        "-out", pem, "-days", "2", "-extfile", ext)
    return ca_pem, pem, key


def read_json(path, default):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return default


class Service:
    def __init__(self, workdir, filedir):
        self.workdir = workdir
        self.filedir = os.path.realpath(filedir)
        self.https_base = ""
        self.http_base = ""
        self.second_base = ""
        self.localhost_base = ""

    def expand(self, text):
        return text.replace("{https}", self.https_base).replace("{http}", self.http_base)

    def take_mode(self, path):
        """The failure rule for this path, consuming one use of it."""
        modes_path = os.path.join(self.workdir, "modes.json")
        with LOCK:
            rules = read_json(modes_path, [])
            for rule in rules:
                if not path.startswith(rule.get("path", "/")):
                    continue
                if "count" in rule:
                    if rule["count"] <= 0:
                        continue
                    rule["count"] -= 1
                    tmp = modes_path + ".tmp"
                    with open(tmp, "w") as f:
                        json.dump(rules, f)
                    os.replace(tmp, modes_path)
                return rule
        return None

    def log_request(self, entry):
        with LOCK:
            with open(os.path.join(self.workdir, "requests.jsonl"), "a") as f:
                f.write(json.dumps(entry, sort_keys=True) + "\n")

    def account_reply(self, form, mode):
        account = read_json(os.path.join(self.workdir, "account.json"), {})
        if mode == "notxml":
            return b"this is not an XML document"
        if "reply" in account:
            return self.expand(account["reply"]).encode()
        for field in ("email", "password", "api_key", "app_id"):
            if len(form.get(field, [])) != 1:
                return status_document(400)
        if (form["api_key"][0] != account.get("api_key")
                or form["app_id"][0] != account.get("app_id", "30000")):
            return status_document(400)
        if form["email"][0] != account.get("email") or form["password"][0] != account.get("password"):
            return status_document(403)
        products = []
        for p in account.get("products", []):
            if mode == "notbase64":
                data = "%%%not*base64%%%"
            elif "data" in p:
                data = self.expand(p["data"])
            else:
                data = base64.b64encode(maplib_document(p.get("maplib", {}), self.expand)).decode()
            products.append('<product product_sku="%s" product_name="%s" product_type="%s" '
                            'purchase_url="%s">%s</product>' % (
                                attr(p.get("sku", "")), attr(p.get("name", "")),
                                attr(p.get("type", "chartset")),
                                attr(p.get("purchase_url", "")), data))
        return ('<?xml version="1.0" encoding="UTF-8"?>\n<response><status status-code="200"/>'
                '<account>%s</account></response>' % "".join(products)).encode()

    def file_for(self, path):
        """The file below --dir that a URL path names, or None."""
        rel = urllib.parse.unquote(path.split("?", 1)[0]).lstrip("/")
        full = os.path.realpath(os.path.join(self.filedir, rel))
        if not full.startswith(self.filedir + os.sep) or not os.path.isfile(full):
            return None
        return full


def attr(value):
    return html.escape(value, quote=True)


def maplib_document(maplib, expand):
    attrs = "".join(' %s="%s"' % (k, attr(expand(v))) for k, v in maplib.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<maplibs><maplib%s/></maplibs>' % attrs).encode()


def status_document(code):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<response><status status-code="%d"/></response>'
            % code).encode()


def make_handler(service, secure, second=False):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            pass

        def record(self, body=b""):
            form = {}
            if self.command == "POST":
                form = urllib.parse.parse_qs(body.decode("utf-8", "replace"),
                                             keep_blank_values=True)
            service.log_request({"method": self.command, "path": self.path, "secure": secure,
                                 "server": "second" if second else "first",
                                 "headers": {k.lower(): v for k, v in self.headers.items()},
                                 "form": form})
            return form

        def send(self, status, body, content_type="application/xml", extra=None):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            for k, v in (extra or {}).items():
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(body)

        def apply_common_mode(self, rule):
            """Modes every path shares; True when the request was answered."""
            mode = rule["mode"] if rule else None
            if mode == "slow":
                time.sleep(rule.get("delay", 12))
            elif mode == "404":
                self.send(404, b"not found", "text/plain")
                return True
            elif mode == "500":
                self.send(500, b"server error", "text/plain")
                return True
            elif mode == "redirect_http":
                target = service.http_base + self.path
                self.send(302, b"", "text/plain", {"Location": target})
                return True
            elif mode == "redirect":
                base = {"same": service.https_base, "second": service.second_base,
                        "localhost": service.localhost_base}[rule.get("to", "same")]
                target = base + rule.get("location", self.path)
                self.send(rule.get("status", 302), b"", "text/plain", {"Location": target})
                return True
            return False

        def send_cut(self, status, body, content_type, fraction=0.5, extra=None):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            for k, v in (extra or {}).items():
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(body[: int(len(body) * fraction)])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)

        def send_trickle(self, body, chunk, delay):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                for start in range(0, len(body), chunk):
                    self.wfile.write(body[start:start + chunk])
                    self.wfile.flush()
                    time.sleep(delay)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True

        def send_huge_length(self, body, length):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(length))
            self.end_headers()
            try:
                self.wfile.write(body)
                self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                pass
            self.close_connection = True

        def send_endless(self, total):
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            piece = b"j" * 65536
            sent = 0
            try:
                while sent < total:
                    chunk = piece[: min(len(piece), total - sent)]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                    sent += len(chunk)
                self.wfile.write(b"0\r\n\r\n")
                self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0") or 0)
            body = self.rfile.read(min(length, 1 << 20))
            form = self.record(body)
            if second:
                self.send(404, b"not found", "text/plain")
                return
            rule = service.take_mode(self.path)
            if self.apply_common_mode(rule):
                return
            if not secure or self.path.split("?", 1)[0] != "/GetAccount_v2.xml":
                self.send(404, b"not found", "text/plain")
                return
            reply = service.account_reply(form, rule["mode"] if rule else None)
            if rule and rule["mode"] == "cut":
                self.send_cut(200, reply, "application/xml")
                return
            self.send(200, reply)

        def do_GET(self):
            self.record()
            if second:
                self.send(404, b"not found", "text/plain")
                return
            rule = service.take_mode(self.path)
            if self.apply_common_mode(rule):
                return
            full = service.file_for(self.path)
            if full is None:
                self.send(404, b"not found", "text/plain")
                return
            with open(full, "rb") as f:
                data = f.read()
            offered = {}
            start = 0
            if not (rule and rule.get("ranges") is False):
                offered = {"ETag": '"%s"' % hashlib.sha1(data).hexdigest(),
                           "Last-Modified": email.utils.formatdate(os.path.getmtime(full),
                                                                   usegmt=True),
                           "Accept-Ranges": "bytes"}
                start = self.range_start(len(data), offered)
            if start:
                offered["Content-Range"] = "bytes %d-%d/%d" % (start, len(data) - 1, len(data))
            status = 206 if start else 200
            if rule and rule["mode"] == "corrupt_zip":
                data = data[:30] + bytes(b ^ 0x5A for b in data[30:])
            if rule and rule["mode"] == "cut":
                self.send_cut(status, data[start:], "application/octet-stream",
                              rule.get("fraction", 0.5), offered)
                if "replace_with" in rule:
                    os.replace(os.path.join(service.filedir, rule["replace_with"]), full)
                return
            if rule and rule["mode"] == "trickle":
                self.send_trickle(data, rule.get("chunk", 65536), rule.get("delay", 0.05))
                return
            if rule and rule["mode"] == "huge_length":
                self.send_huge_length(data, rule.get("length", 5 << 30))
                return
            if rule and rule["mode"] == "endless":
                self.send_endless(rule.get("bytes", 1 << 30))
                return
            self.send(status, data[start:], "application/octet-stream", offered)

        def range_start(self, size, offered):
            """Where a "Range: bytes=N-" asks the body to start, 0 for all of it."""
            wanted = self.headers.get("Range", "")
            if_range = self.headers.get("If-Range")
            if not wanted.startswith("bytes=") or not wanted.endswith("-"):
                return 0
            if if_range is not None and if_range not in (offered["ETag"], offered["Last-Modified"]):
                return 0
            try:
                start = int(wanted[len("bytes="):-1])
            except ValueError:
                return 0
            return start if 0 < start < size else 0

    return Handler


class ThreadingServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class TlsServer(ThreadingServer):
    def __init__(self, address, handler, context):
        super().__init__(address, handler)
        self.context = context

    def get_request(self):
        sock, addr = self.socket.accept()
        # The handshake runs on the request's own thread, not in accept().
        return self.context.wrap_socket(sock, server_side=True,
                                        do_handshake_on_connect=False), addr

    def finish_request(self, request, client_address):
        try:
            request.do_handshake()
        except (ssl.SSLError, OSError):
            return
        super().finish_request(request, client_address)


def end_with_parent():
    """Exits when the test that started the service dies, however it dies."""
    try:
        import ctypes
        import signal
        ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def main():
    end_with_parent()
    parser = argparse.ArgumentParser()
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--dir", required=True, help="files served on both ports")
    args = parser.parse_args()
    args.workdir = os.path.abspath(args.workdir)

    os.makedirs(args.workdir, exist_ok=True)
    os.makedirs(args.dir, exist_ok=True)
    ca_pem, cert, key = make_certificates(args.workdir)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)

    service = Service(args.workdir, args.dir)
    https = TlsServer(("127.0.0.1", 0), make_handler(service, True), context)
    plain = ThreadingServer(("127.0.0.1", 0), make_handler(service, False))
    stranger = TlsServer(("127.0.0.1", 0), make_handler(service, True, second=True), context)
    service.https_base = "https://127.0.0.1:%d" % https.server_address[1]
    service.http_base = "http://127.0.0.1:%d" % plain.server_address[1]
    service.second_base = "https://127.0.0.1:%d" % stranger.server_address[1]
    service.localhost_base = "https://localhost:%d" % https.server_address[1]

    threading.Thread(target=plain.serve_forever, daemon=True).start()
    threading.Thread(target=stranger.serve_forever, daemon=True).start()
    print(json.dumps({"https_port": https.server_address[1],
                      "http_port": plain.server_address[1],
                      "second_https_port": stranger.server_address[1],
                      "ca_bundle": ca_pem}), flush=True)
    try:
        https.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
