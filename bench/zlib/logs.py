# Writes SIZE bytes of web-server access log to stdout: 16 MiB of distinct lines, repeated.
# Repeats lie far outside deflate's 32 KiB window, so they compress like fresh text.
import random
import sys

size = int(sys.argv[1])
rng = random.Random(2027)
paths = ['/', '/index.html', '/api/v1/items', '/api/v1/users', '/static/app.js',
         '/static/style.css', '/images/logo.png', '/search', '/login', '/cart']
agents = ['Mozilla/5.0 (X11; Linux x86_64; rv:109.0) Gecko/20100101 Firefox/115.0',
          'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko)',
          'curl/7.88.1', 'Wget/1.21.3', 'Googlebot/2.1 (+http://www.google.com/bot.html)']
statuses = [200] * 20 + [304] * 4 + [404, 500, 301, 302]
lines = []
length = 0
second = 0
while length < 16 << 20:
    second += rng.randint(0, 2)
    path = rng.choice(paths)
    if rng.random() < 0.5:
        path += '/%d?page=%d' % (rng.randint(1, 99999), rng.randint(1, 20))
    address = '%d.%d.%d.%d' % (rng.randint(1, 223), rng.randint(0, 255), rng.randint(0, 255),
                               rng.randint(1, 254))
    when = '%02d:%02d:%02d' % (second // 3600 % 24, second // 60 % 60, second % 60)
    referrer = rng.choice(['-', 'https://example.org/', 'https://example.org' + rng.choice(paths)])
    line = '%s - - [04/Jan/2027:%s +0000] "%s %s HTTP/1.1" %d %d "%s" "%s"\n' % (
        address, when, rng.choice(['GET'] * 8 + ['POST']), path, rng.choice(statuses),
        rng.randint(0, 60000), referrer, rng.choice(agents))
    lines.append(line)
    length += len(line)
block = ''.join(lines).encode()
out = sys.stdout.buffer
while size > 0:
    out.write(block[:size])
    size -= len(block)
