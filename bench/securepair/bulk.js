// Bulk TLS on loopback for bench-securepair.sh.
//   server KEY CERT: a TLS server; a connection's first byte asks it to send ("d", followed by
//     the count as text and a newline) or to take what comes ("u"); prints its port.
//   client pair|socket PORT BYTES down|up: moves BYTES through a client secure pair on a TCP
//     socket, or through a TLS socket, and prints the MB/s from the end of the handshake.
'use strict';
var fs = require('fs');
var net = require('net');
var tls = require('tls');

var CHUNK = new Buffer(64 * 1024);
CHUNK.fill(120);

function pump(stream, bytes, done) {
  var left = bytes;
  (function write() {
    while (left > 0) {
      var n = Math.min(left, CHUNK.length);
      left -= n;
      if (!stream.write(n === CHUNK.length ? CHUNK : CHUNK.slice(0, n))) {
        return stream.once('drain', write);
      }
    }
    done();
  })();
}

if (process.argv[2] === 'server') {
  var server = tls.createServer({ key: fs.readFileSync(process.argv[3]),
                                  cert: fs.readFileSync(process.argv[4]) }, function(socket) {
    var head = '';
    socket.on('data', function ondata(d) {
      if (head === 'u') return;
      head += d.toString('latin1');
      if (head === 'u') return;
      var nl = head.indexOf('\n');
      if (nl < 0) return;
      socket.removeListener('data', ondata);
      pump(socket, +head.slice(1, nl), function() { socket.end(); });
    });
    socket.on('end', function() { socket.end(); });
  });
  server.listen(0, '127.0.0.1', function() {
    process.stdout.write(server.address().port + '\n');
  });
} else {
  var kind = process.argv[3];
  var port = +process.argv[4];
  var bytes = +process.argv[5];
  var down = process.argv[6] === 'down';
  var stream, start;
  var finish = function() {
    var t = process.hrtime(start);
    var ms = t[0] * 1e3 + t[1] / 1e6;
    process.stdout.write((bytes / 1e6 / (ms / 1000)).toFixed(0) + '\n');
    stream.destroy();
  };
  var onSecure = function() {
    start = process.hrtime();
    if (down) {
      var got = 0;
      stream.write('d' + bytes + '\n');
      stream.on('data', function(d) {
        got += d.length;
        if (got === bytes) finish();
      });
    } else {
      stream.write('u');
      pump(stream, bytes, function() {
        stream.end();
      });
      stream.on('close', finish);
    }
  };
  if (kind === 'pair') {
    var pair = tls.createSecurePair(null, false, true, false, { servername: 'localhost' });
    stream = require('_tls_legacy').pipe(pair, net.connect(port, '127.0.0.1'));
    pair.on('secure', onSecure);
  } else {
    stream = tls.connect({ port: port, host: '127.0.0.1', rejectUnauthorized: false },
                         onSecure);
  }
}
