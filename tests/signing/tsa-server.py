#!/usr/bin/env python3
"""A time-stamp authority for the signing tests: RFC 3161 over HTTP on the
loopback address only, answered by `openssl ts -reply` with a throwaway key.

    tsa-server.py PORT_FILE TSA_CONFIG SECONDS

Listens on 127.0.0.1 on a free port, writes the port number into PORT_FILE
once it listens, and stops by itself after SECONDS even if nobody stops it,
so a test that dies leaves no server behind for long.
"""
import http.server
import subprocess
import sys
import tempfile
import threading
import os


def main():
    port_file, config, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])

    class Handler(http.server.BaseHTTPRequestHandler):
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
