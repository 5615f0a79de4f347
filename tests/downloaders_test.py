#!/usr/bin/python3
"""From a forum post to the downloader: tarvik-cli's --extract --to aria2 fed
to aria2c, and its --to uri fed to wget, against a server on 127.0.0.1 that
serves files under GBK and UTF-8 names and answers only the exact request
bytes. Each file must be fetched once, by the right request, under its real
name.

Usage: downloaders_test.py PATH/TO/tarvik-cli
"""
import base64
import http.server
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

CLI = None

# Request path -> (file body, name it must be saved under). Old Chinese
# servers name files in GBK; newer ones in UTF-8.
def request(name, charset):
    """The exact request path of a name: its bytes above 0x7F escaped."""
    return "/" + "".join(chr(b) if b < 0x80 else "%%%02X" % b for b in name.encode(charset))


FILES = {
    request("测试.zip", "gbk"): (b"gbk zip", "测试.zip"),
    request("影片.rmvb", "gbk"): (b"gbk rmvb", "影片.rmvb"),
    request("文档.txt", "utf-8"): (b"utf-8 txt", "文档.txt"),
    request("plain.bin", "ascii"): (b"ascii", "plain.bin"),
    # 274 bytes once read as UTF-8: saved under a name cut to 249, which
    # leaves aria2 room for its file of progress ("NAME.aria2").
    request("长" * 90 + ".mkv", "gbk"): (b"long", "长" * 40 + "…" + "长" * 40 + ".mkv"),
    # A script's name is no file's: the server names it.
    "/down.php?id=7": (b"script", "report.pdf"),
}


class Server(http.server.BaseHTTPRequestHandler):
    requests = []

    def do_GET(self):
        # self.path is the request target exactly as sent, read as Latin-1.
        Server.requests.append(self.path)
        entry = FILES.get(self.path)
        if entry is None:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(entry[0])))
        if "?" in self.path:
            self.send_header("Content-Disposition", 'attachment; filename="%s"' % entry[1])
        self.end_headers()
        self.wfile.write(entry[0])

    def log_message(self, *args):
        pass


def link(prefix, front, back, address):
    return prefix + base64.b64encode(front + address + back).decode()


class Downloaders(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Server)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = "http://127.0.0.1:%d" % cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def setUp(self):
        Server.requests.clear()
        self.work = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.work)

    def address(self, name, charset):
        return (self.base + "/").encode() + name.encode(charset)

    def post(self):
        """A post with each file linked in href and text, in two schemes."""
        gbk_zip = self.address("测试.zip", "gbk")
        gbk_rmvb = self.address("影片.rmvb", "gbk")
        utf8_txt = self.address("文档.txt", "utf-8")
        plain = (self.base + "/plain.bin").encode()
        long = self.address("长" * 90 + ".mkv", "gbk")
        script = (self.base + "/down.php?id=7").encode()
        thunder = lambda a: link("thunder://", b"AA", b"ZZ", a)
        qqdl = lambda a: link("qqdl://", b"", b"", a)
        return (
            "<p>下载：<a href=\"%s\">%s</a></p>\n"
            "<p>旋风：<a href='%s'>%s</a>。</p>\n"
            "<p>Thunder: %s, also %s</p>\n"
            "<p>%s</p>\n"
            "<p>%s %s</p>\n" % (thunder(gbk_zip), thunder(gbk_zip), qqdl(gbk_rmvb), qqdl(gbk_rmvb),
                                thunder(utf8_txt), qqdl(utf8_txt), qqdl(plain), thunder(long),
                                qqdl(script))
        ).encode("utf-8")

    def test_aria2_fetches_each_file_once_by_exact_request_under_its_name(self):
        listing = subprocess.run([CLI, "--extract", "--to", "aria2"], input=self.post(),
                                 capture_output=True, timeout=60, check=True).stdout
        result = subprocess.run(
            ["aria2c", "-i", "-", "-d", self.work, "--allow-overwrite=false",
             "--auto-file-renaming=true", "--no-conf", "-q", "--max-tries=1",
             "--connect-timeout=5"],
            input=listing, capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr + result.stdout + listing)
        self.assertEqual(sorted(Server.requests), sorted(FILES))
        saved = {name: pathlib.Path(self.work, name).read_bytes() for name in os.listdir(self.work)}
        self.assertEqual(saved, {name: body for body, name in FILES.values()})

    def test_wget_fetches_the_exact_request(self):
        gbk_link = link("qqdl://", b"", b"", self.address("测试.zip", "gbk"))
        uri = subprocess.run([CLI, "--to", "uri", gbk_link], capture_output=True, timeout=60,
                             check=True).stdout.decode("ascii").strip()
        target = os.path.join(self.work, "out")
        result = subprocess.run(["wget", "-q", "-O", target, uri], capture_output=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(pathlib.Path(target).read_bytes(), b"gbk zip")


if __name__ == "__main__":
    CLI = sys.argv.pop(1)
    unittest.main()
