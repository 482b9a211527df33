#!/usr/bin/env python3
"""Times the interactive loop on a pseudo-terminal.

repl_timing.py KESH startup RUNS   median ms from start to the first prompt, and of `kesh -e ""`
repl_timing.py KESH echo KEYS      median and 90th percentile microseconds from typing a key to
                                   seeing it echoed, in the loop's line editor, and (second line)
                                   by the terminal itself, for the cost of the round trip alone
"""
import os
import pty
import select
import statistics
import sys
import time


def spawn(argv):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ['KESH_REPL_HISTORY'] = ''
        os.execv(argv[0], argv)
    return pid, fd


def read_until(fd, marker):
    data = b''
    deadline = time.monotonic() + 10
    while marker not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            sys.exit('timed out waiting for %r, got %r' % (marker, data))
        try:
            data += os.read(fd, 4096)
        except OSError:
            sys.exit('the program ended before %r, got %r' % (marker, data))
    return data


def finish(pid, fd):
    try:
        while os.read(fd, 4096):
            pass
    except OSError:
        pass
    os.waitpid(pid, 0)
    os.close(fd)


def startup(kesh, runs):
    prompt, empty = [], []
    for _ in range(runs):
        start = time.perf_counter()
        pid, fd = spawn([kesh])
        read_until(fd, b'> ')
        prompt.append(time.perf_counter() - start)
        os.write(fd, b'\x04')
        finish(pid, fd)

        start = time.perf_counter()
        pid, fd = spawn([kesh, '-e', ''])
        finish(pid, fd)
        empty.append(time.perf_counter() - start)
    print('%.2f %.2f' % (statistics.median(prompt) * 1e3, statistics.median(empty) * 1e3))


def echo_times(argv, keys, prompt):
    pid, fd = spawn(argv)
    if prompt:
        read_until(fd, prompt)
    times = []
    for i in range(keys):
        # A fresh line now and then, so that the line stays short.
        if prompt and i % 50 == 0:
            os.write(fd, b'\x15')
            read_until(fd, prompt)
        key = b'abcdefghij'[i % 10:i % 10 + 1]
        start = time.perf_counter()
        os.write(fd, key)
        read_until(fd, key)
        times.append(time.perf_counter() - start)
    os.write(fd, b'\x15\x04' if prompt else b'\n\x04')
    finish(pid, fd)
    times.sort()
    return statistics.median(times) * 1e6, times[int(len(times) * 0.9)] * 1e6


def echo(kesh, keys):
    print('%.1f %.1f' % echo_times([kesh], keys, b'> '))
    # cat on a terminal in its normal mode: the terminal driver echoes.
    print('%.1f %.1f' % echo_times(['/bin/cat'], keys, None))


if __name__ == '__main__':
    kesh, what, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    startup(kesh, count) if what == 'startup' else echo(kesh, count)
