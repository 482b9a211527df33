# keepalive.py PORT COUNT: COUNT GET requests one after another on one keep-alive connection.
import http.client
import sys

port, count = int(sys.argv[1]), int(sys.argv[2])
connection = http.client.HTTPConnection('127.0.0.1', port)
for _ in range(count):
    connection.request('GET', '/')
    connection.getresponse().read()
connection.close()
