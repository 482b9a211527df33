# Opens N keep-alive connections to 127.0.0.1:PORT, sends one request on each and reads its
# answer, then prints the resident set of process PID before and with them open, in kB, and
# the bytes per connection.
import resource
import socket
import sys
import time

port, count, pid = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def rss():
    with open('/proc/%s/status' % pid) as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])


before = rss()
sockets = []
for _ in range(count):
    s = socket.create_connection(('127.0.0.1', port))
    s.sendall(b'GET / HTTP/1.1\r\nHost: x\r\n\r\n')
    sockets.append(s)
for s in sockets:
    s.recv(4096)
time.sleep(2)
with_them = rss()
print(before, with_them, (with_them - before) * 1024 // count)
