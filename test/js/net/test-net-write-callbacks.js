// Writes that go out at once and writes that wait in the kernel's queue, mixed on one socket:
// every callback runs once, in order, each chunk arrives intact, and bytesWritten counts them.
'use strict';
var common = require('../../common');
var net = require('net');

// Small strings and buffers first (they go out at once), then large ones that fill the
// socket's buffers so that later writes are queued, then small ones again.
var chunks = [];
for (var i = 0; i < 3000; i++) {
  var size = i < 1000 || i >= 2000 ? 1 + i % 50 : 64 * 1024;
  var text = new Array(size + 1).join(String.fromCharCode(97 + i % 26));
  chunks.push(i % 2 ? new Buffer(text) : text);
}
var total = chunks.reduce(function(n, c) { return n + c.length; }, 0);

var server = net.createServer(function(socket) {
  var received = [];
  socket.on('data', function(d) { received.push(d); });
  socket.on('end', common.mustCall(function() {
    var all = Buffer.concat(received);
    common.equal(all.length, total);
    var offset = 0;
    for (var i = 0; i < chunks.length; i++) {
      var expected = String.fromCharCode(97 + i % 26);
      var n = chunks[i].length;
      common.ok(all[offset] === expected.charCodeAt(0) && all[offset + n - 1] === all[offset],
                'chunk ' + i + ' intact');
      offset += n;
    }
    socket.end();
    server.close();
  }));
});

server.listen(0, '127.0.0.1', function() {
  var client = net.connect(server.address().port, '127.0.0.1');
  var done = [];
  client.on('connect', function() {
    chunks.forEach(function(chunk, i) {
      client.write(chunk, function(err) {
        common.equal(err, undefined);
        done.push(i);
      });
    });
    client.end();
  });
  client.on('finish', common.mustCall(function() {
    common.equal(done.length, chunks.length);
    for (var i = 0; i < done.length; i++) common.equal(done[i], i, 'callback order');
    common.equal(client.bytesWritten, total);
  }));
  client.resume();
});
