// One side of the bulk benchmark: `send PORT_FILE KEY CERT BYTES` listens and, once the first
// client has sent its request, sends it BYTES of zeros and ends; `receive PORT` connects, asks
// for /big as a client of openssl s_server -WWW would, reads to the end and prints the bytes
// it got.
'use strict';
var fs = require('fs');
var tls = require('tls');

var mode = process.argv[2];
var options = { ciphers: 'ECDHE-RSA-AES128-GCM-SHA256', secureProtocol: 'TLSv1_2_method' };

if (mode === 'send') {
  options.key = fs.readFileSync(process.argv[4]);
  options.cert = fs.readFileSync(process.argv[5]);
  var total = +process.argv[6];
  var chunk = new Buffer(256 * 1024);
  chunk.fill(0);
  var server = tls.createServer(options, function(socket) {
    var sent = 0;
    socket.once('data', function write() {
      while (sent < total) {
        sent += chunk.length;
        if (!socket.write(chunk)) return socket.once('drain', write);
      }
      socket.end();
      server.close();
    });
  });
  server.listen(0, '127.0.0.1', function() {
    fs.writeFileSync(process.argv[3], server.address().port + '\n');
  });
} else {
  options.port = +process.argv[3];
  options.host = '127.0.0.1';
  options.rejectUnauthorized = false;
  var received = 0;
  var socket = tls.connect(options, function() {
    socket.write('GET /big HTTP/1.0\r\n\r\n');
  });
  socket.on('data', function(d) { received += d.length; });
  socket.on('end', function() { console.log(received); });
}
