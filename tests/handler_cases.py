"""What the handler tests of both platforms share: the schemes, a link of
each for an address, waiting on a condition, a server of a GBK-named file
and a running aria2 with its JSON-RPC."""
import base64
import http.server
import pathlib
import socket
import subprocess
import threading
import time

SCHEMES = ["thunder", "flashget", "qqdl", "fs2you"]


def links_of(address):
    """A link of each scheme for the address (bytes): scheme -> link."""
    b64 = lambda payload: base64.b64encode(payload).decode()
    return {
        "thunder": "thunder://" + b64(b"AA" + address + b"ZZ"),
        "flashget": "flashget://" + b64(b"[FLASHGET]" + address + b"[FLASHGET]") + "&tarvik",
        "qqdl": "qqdl://" + b64(address),
        "fs2you": "fs2you://" + b64(address[len(b"http://"):]),
    }


def wait_until(condition, seconds=60):
    """The condition's first true value, polled until `seconds` have passed."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return condition()


# 中文.zip as an old Chinese server names it: in GBK (which no other charset
# reads as plausibly), and the request that fetches it.
GBK_NAME = "中文.zip".encode("gbk")
GBK_REQUEST = "/%D6%D0%CE%C4.zip"


class FileServer:
    """A server on 127.0.0.1 that serves b"gbk zip" at GBK_REQUEST only and
    keeps every request path it was sent."""

    def __init__(self):
        requests = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                if self.path != GBK_REQUEST:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Length", "7")
                self.end_headers()
                self.wfile.write(b"gbk zip")

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        # The address of the file, as bytes, and its exact request.
        base = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.address = base.encode() + GBK_NAME
        self.request = base + GBK_REQUEST[1:]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Aria2Daemon:
    """aria2c --enable-rpc with `secret` on a free port of 127.0.0.1, saving
    into `directory`; `url` is its endpoint once it listens."""

    def __init__(self, directory, secret):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self.url = "http://127.0.0.1:%d/jsonrpc" % self.port
        self.process = subprocess.Popen(
            ["aria2c", "--no-conf", "--enable-rpc", "--rpc-listen-port=%d" % self.port,
             "--rpc-secret=" + secret, "--dir=" + str(directory), "-q"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def listening():
            with socket.socket() as client:
                return client.connect_ex(("127.0.0.1", self.port)) == 0
        if not wait_until(listening):
            self.stop()
            raise RuntimeError("aria2c --enable-rpc does not listen")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


def fetched(path):
    """Whether aria2 has saved b"gbk zip" at `path` and finished with it."""
    return (path.exists() and not pathlib.Path(str(path) + ".aria2").exists()
            and path.read_bytes() == b"gbk zip")
