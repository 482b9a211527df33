#!/usr/bin/env python3
"""The HTTP soak: a fixed number of connections to the soak server, many at a time, each
sending a few pipelined requests in one packet, some followed by malformed bytes. Every
request before the malformed bytes must be answered. Prints the requests answered and lost,
the error answers, and the server's descriptors and resident memory before and after.

    soak.py PID PORT [CONNECTIONS] [PARALLEL]
"""
import random
import re
import selectors
import socket
import sys
import time

pid, port = int(sys.argv[1]), int(sys.argv[2])
connections = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
parallel = int(sys.argv[4]) if len(sys.argv) > 4 else 64
rng = random.Random(24)

VALID = [
    b"GET /a?b=c HTTP/1.1\r\nHost: x\r\n\r\n",
    b"GET /bb HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n",
    b"POST /p HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello",
    b"PUT /chunked HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
]
MALFORMED = [
    b"BREW /pot HTTP/1.1\r\n\r\n",
    b"GET / HTTP/1.1\r\nNo colon here\r\n\r\n",
    b"\x00\x01\x02garbage\r\n\r\n",
    b"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
    b"GET / HTTP/1.1\r\nX: " + b"a" * 100000 + b"\r\n\r\n",
]


def server_state():
    import os
    fds = len(os.listdir("/proc/%d/fd" % pid))
    with open("/proc/%d/status" % pid) as f:
        rss = next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
    return fds, rss


class Connection:
    def __init__(self):
        count = 1 + rng.randrange(4)
        self.expected = count
        payload = b"".join(rng.choice(VALID) for _ in range(count))
        if rng.random() < 0.5:
            payload += rng.choice(MALFORMED)
        self.payload = payload
        self.received = b""
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.setblocking(False)
        self.started = time.monotonic()
        self.sent = 0

    def answered(self):
        return len(re.findall(rb"HTTP/1\.1 200 OK\r\n", self.received))

    def rejected(self):
        return len(re.findall(rb"HTTP/1\.1 4[0-9][0-9] ", self.received))


def main():
    before = server_state()
    selector = selectors.DefaultSelector()
    started = answered = lost = rejected = expected = timed_out = 0
    active = 0
    deadline = time.monotonic() + 600

    def start():
        nonlocal started, active
        c = Connection()
        started += 1
        active += 1
        selector.register(c.sock, selectors.EVENT_READ | selectors.EVENT_WRITE, c)

    def finish(c):
        nonlocal answered, lost, rejected, expected, active
        selector.unregister(c.sock)
        c.sock.close()
        active -= 1
        expected += c.expected
        got = c.answered()
        answered += got
        lost += max(0, c.expected - got)
        rejected += c.rejected()

    while (started < connections or active) and time.monotonic() < deadline:
        while started < connections and active < parallel:
            start()
        for key, events in selector.select(timeout=0.5):
            c = key.data
            try:
                if events & selectors.EVENT_WRITE and c.sent < len(c.payload):
                    c.sent += c.sock.send(c.payload[c.sent:])
                    if c.sent == len(c.payload):
                        selector.modify(c.sock, selectors.EVENT_READ, c)
                if events & selectors.EVENT_READ:
                    data = c.sock.recv(65536)
                    if not data:
                        finish(c)
                        continue
                    c.received += data
                    # A valid-only connection stays open: done once everything is answered.
                    if c.answered() >= c.expected and not c.payload.endswith(tuple(MALFORMED)):
                        finish(c)
            except (ConnectionResetError, BrokenPipeError):
                finish(c)
        now = time.monotonic()
        for key in list(selector.get_map().values()):
            if now - key.data.started > 10:
                timed_out += 1
                finish(key.data)
    time.sleep(0.5)
    after = server_state()
    print("connections %d, requests %d: answered %d, lost %d; error answers %d; timed out %d"
          % (started, expected, answered, lost, rejected, timed_out))
    print("server descriptors %d before, %d after; RSS %d KiB before, %d KiB after"
          % (before[0], after[0], before[1], after[1]))


main()
