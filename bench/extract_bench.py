#!/usr/bin/python3
"""tarvik-cli --extract on an HTML-like page, against cat and line_copy on the
same page, in one run: every contender the same number of rounds, in a new
random order each round; each reports its median with the minimum and
maximum, and MB/s of the page's size. --extract runs on one thread per core
(the default -j) and on one thread (-j 1).

The page is what a forum's thread or a download site's list looks like from
the inside: markup, navigation, scripts and prose in Chinese and English,
and every few lines a post with links of the four schemes, in attributes and
in text, some with character references; about one line in twelve holds a
link. It is made from a fixed seed, so every run reads the same page.

Usage: extract_bench.py PATH/TO/tarvik-cli PATH/TO/line_copy [WORK_DIR] [ROUNDS] [MB] [BASELINE]

BASELINE, another build of tarvik-cli, runs --extract in the same rounds.
"""
import base64
import os
import random
import statistics
import subprocess
import sys
import time

SCHEMES = {
    "thunder": lambda a: b"thunder://" + base64.b64encode(b"AA" + a + b"ZZ"),
    "flashget": lambda a: b"flashget://" + base64.b64encode(b"[FLASHGET]" + a + b"[FLASHGET]") + b"&abc",
    "qqdl": lambda a: b"qqdl://" + base64.b64encode(a),
    "rayfile": lambda a: b"fs2you://" + base64.b64encode(a[len(b"http://"):]),
}

PROSE = [
    "感谢楼主分享，已经下载好了，速度很快。".encode(),
    "资源来自网络，仅供学习交流，请于下载后二十四小时内删除。".encode(),
    b"Thanks for sharing, the second mirror works fine for me.",
    b"Please seed after downloading; the torrent has 12 seeders at the moment.",
    "【高清】第 12 集 更新完毕，字幕已内嵌。".encode(),
]

MARKUP = [
    b'<div class="post-meta"><span class="author">user_%d</span> <time datetime="2024-05-01">2024-05-01</time></div>',
    b'<li class="nav-item"><a href="/forum/%d/thread.html" title="next page">Next &raquo;</a></li>',
    b'<script>window.dataLayer=window.dataLayer||[];function gtag(){dataLayer.push(arguments)}gtag("js",new Date());</script>',
    b'<img src="/static/img/avatar_%d.png" width="48" height="48" alt="avatar" loading="lazy">',
    b'<p class="sig">&copy; 2024 &middot; quote &amp; reply &middot; report</p>',
    b'<td class="size">%d MB</td><td class="date">2024-04-%d</td>',
    b"  </div>",
    b"",
]


def address(generator, n):
    name = "".join(generator.choice("abcdefghijklmnopqrstuvwxyz0123456789") for _ in range(8 + n % 24))
    if n % 5 == 0:
        name = "电影" + name
    return ("http://dl%d.example.cn/files/%s.%s" % (n % 7, name, ("mkv", "zip", "rar", "mp4")[n % 4])).encode()


def link_line(generator, n):
    scheme = list(SCHEMES)[n % 4]
    link = SCHEMES[scheme](address(generator, n))
    match n % 3:
        case 0:
            return b'<p>\xe4\xb8\x8b\xe8\xbd\xbd\xef\xbc\x9a<a href="' + link.replace(b"&", b"&amp;") + b'">' + link.replace(b"&", b"&amp;") + b"</a></p>"
        case 1:
            return b"<br>" + link + b" " + generator.choice(PROSE)
        case _:
            return b'<a class="dl" href="' + link.replace(b"&", b"&amp;") + b'" rel="nofollow">mirror %d</a>' % n


def make_page(path, megabytes):
    generator = random.Random(2024)
    size = megabytes * 1_000_000
    with open(path, "wb") as page:
        written = 0
        n = 0
        while written < size:
            n += 1
            if n % 12 == 0:
                line = link_line(generator, n)
            elif n % 3 == 0:
                line = generator.choice(PROSE)
            else:
                line = generator.choice(MARKUP)
                if b"%d" in line:
                    line = line % tuple(n for _ in range(line.count(b"%d")))
            page.write(line + b"\n")
            written += len(line) + 1


def timed(command, path):
    with open(path, "rb") as stdin:
        start = time.perf_counter()
        subprocess.run(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=False)
        return time.perf_counter() - start


def main():
    cli = os.path.abspath(sys.argv[1])
    line_copy = os.path.abspath(sys.argv[2])
    work = sys.argv[3] if len(sys.argv) > 3 else "build/bench-extract"
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    megabytes = int(sys.argv[5]) if len(sys.argv) > 5 else 200
    baseline = os.path.abspath(sys.argv[6]) if len(sys.argv) > 6 else None
    os.makedirs(work, exist_ok=True)
    page = os.path.join(work, "page-%d.html" % megabytes)
    if not os.path.exists(page):
        make_page(page, megabytes)
    contenders = {
        "--extract": [cli, "--extract"],
        "--extract -j 1": [cli, "-j", "1", "--extract"],
        "--extract --to uri": [cli, "--extract", "--to", "uri"],
        "--extract --to aria2": [cli, "--extract", "--to", "aria2"],
        "line_copy": [line_copy],
        "cat": ["cat"],
    }
    if baseline:
        contenders["baseline --extract"] = [baseline, "--extract"]
    times = {name: [] for name in contenders}
    for _ in range(rounds):
        order = list(contenders)
        random.shuffle(order)
        for name in order:
            times[name].append(timed(contenders[name], page))
    size = os.path.getsize(page) / 1e6
    median = {name: statistics.median(values) for name, values in times.items()}
    print(f"HTML-like page, {size:.0f} MB; {rounds} rounds, median [min-max]")
    for name, values in times.items():
        print(f"  {name:22} {median[name]:7.3f} s [{min(values):.3f}-{max(values):.3f}]  "
              f"{size / median[name]:7.0f} MB/s  {median[name] / median['cat']:5.1f}x cat")
    if baseline:
        print(f"--extract: {median['baseline --extract'] / median['--extract']:.2f}x faster than the baseline")


if __name__ == "__main__":
    main()
