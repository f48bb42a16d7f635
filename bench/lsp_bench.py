#!/usr/bin/env python3
"""Times korax-lsp: from a change of the open document to its published diagnostics, on
generated 14-bit sources of 2 000 and 60 000 lines, and the server's memory after 1 000
edits. Never part of a test. Usage:
  python3 bench/lsp_bench.py [--server build/korax-lsp] [--bench build/korax_bench]
                             [--lines 2000,60000] [--edits 1000]
The sources are written to a private temporary directory, which is removed afterwards."""
import argparse, json, os, statistics, subprocess, sys, tempfile, time


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


class Client:
    def __init__(self, server):
        self.p = subprocess.Popen([server], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def send(self, message):
        self.p.stdin.write(frame(message))
        self.p.stdin.flush()

    def receive(self):
        length = None
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise SystemExit("the server ended")
            line = line.strip()
            if not line:
                break
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        return json.loads(self.p.stdout.read(length))

    def wait_diagnostics(self, uri, version):
        while True:
            m = self.receive()
            if m.get("method") == "textDocument/publishDiagnostics" and m["params"]["uri"] == uri \
                    and m["params"].get("version") == version:
                return m

    def memory(self):
        fields = {}
        with open("/proc/%d/status" % self.p.pid) as f:
            for line in f:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        return fields.get("VmRSS"), fields.get("VmHWM")


def run(server, source_path, edits):
    uri = "file://" + source_path
    text = open(source_path).read()
    c = Client(server)
    c.send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
            "params": {"initializationOptions": {"debounceMs": 0}}})
    c.receive()
    start = time.perf_counter()
    c.send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
            "params": {"textDocument": {"uri": uri, "version": 1, "text": text}}})
    c.wait_diagnostics(uri, 1)
    first = time.perf_counter() - start
    times = []
    for i in range(edits):
        version = i + 2
        # Typing in the first line (a comment): one character more, then one less.
        change = {"range": {"start": {"line": 0, "character": 1}, "end": {"line": 0, "character": 1}}, "text": "x"} \
            if i % 2 == 0 else \
            {"range": {"start": {"line": 0, "character": 1}, "end": {"line": 0, "character": 2}}, "text": ""}
        start = time.perf_counter()
        c.send({"jsonrpc": "2.0", "method": "textDocument/didChange",
                "params": {"textDocument": {"uri": uri, "version": version}, "contentChanges": [change]}})
        c.wait_diagnostics(uri, version)
        times.append(time.perf_counter() - start)
    rss, hwm = c.memory()
    c.send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
    c.receive()
    c.send({"jsonrpc": "2.0", "method": "exit"})
    c.p.wait()
    return first, times, rss, hwm


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server", default="build/korax-lsp")
    ap.add_argument("--bench", default="build/korax_bench")
    ap.add_argument("--lines", default="2000,60000")
    ap.add_argument("--edits", type=int, default=1000)
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as d:
        print("| lines | open | change → diagnostics: median | 90th percentile | memory after %d edits (peak) |" % a.edits)
        print("|---|---|---|---|---|")
        for n in [int(x) for x in a.lines.split(",")]:
            path = os.path.join(d, "src%d.asm" % n)
            subprocess.run([a.bench, "--write", path, "--lines", str(n)], check=True, stdout=subprocess.DEVNULL)
            with open(path) as f:
                lines = f.read()
            if not lines.startswith(";"):
                with open(path, "w") as f:
                    f.write("; benchmark source\n" + lines)
            first, times, rss, hwm = run(a.server, path, a.edits)
            times.sort()
            print("| %d | %.1f ms | %.1f ms | %.1f ms | %s (%s) |" % (
                n, first * 1000, statistics.median(times) * 1000, times[int(len(times) * 0.9)] * 1000, rss, hwm))


if __name__ == "__main__":
    sys.exit(main())
