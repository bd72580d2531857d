#!/usr/bin/env python3
"""A time-stamp authority for the signing tests: RFC 3161 over HTTP on the
loopback address only, answered by `openssl ts -reply` with a throwaway key.

    tsa-server.py PORT_FILE TSA_CONFIG SECONDS [FOLDER]

Listens on 127.0.0.1 on a free port, writes the port number into PORT_FILE
once it listens, and stops by itself after SECONDS even if nobody stops it,
so a test that dies leaves no server behind for long.  With FOLDER, it also
answers GET /NAME with the file FOLDER/NAME (a CA's revocation list, as a
CA's web server publishes it).
"""
import http.server
import subprocess
import sys
import tempfile
import threading
import os


def main():
    port_file, config, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    folder = sys.argv[4] if len(sys.argv) > 4 else None

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            name = self.path.lstrip("/")
            path = os.path.join(folder, name) if folder and name and "/" not in name else None
            if path is None or not os.path.isfile(path):
                self.send_error(404)
                return
            with open(path, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/pkix-crl")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            query = self.rfile.read(min(length, 1 << 16))
            with tempfile.TemporaryDirectory() as work:
                query_path = os.path.join(work, "query.tsq")
                reply_path = os.path.join(work, "reply.tsr")
                with open(query_path, "wb") as f:
                    f.write(query)
                made = subprocess.run(
                    ["openssl", "ts", "-reply", "-config", config,
                     "-queryfile", query_path, "-out", reply_path],
                    capture_output=True)
                if made.returncode != 0:
                    self.send_error(500, "openssl ts -reply failed")
                    return
                with open(reply_path, "rb") as f:
                    reply = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(reply)))
            self.end_headers()
            self.wfile.write(reply)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    threading.Timer(seconds, server.shutdown).start()
    with open(port_file + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".part", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
