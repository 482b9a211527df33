// Chunks read from a socket keep their own bytes: small reads share storage, and a chunk
// kept by the reader is not touched by later reads, whatever their sizes.
'use strict';
var common = require('../../common');
var net = require('net');

// Sizes around the point where reads stop being copied; enough of them to fill several
// shared blocks.
var sizes = [];
for (var i = 0; i < 150; i++) sizes.push([1, 7, 1000, 4095, 4096, 4097, 20000][i % 7]);

function message(index, size) {
  var b = new Buffer(size);
  for (var i = 0; i < size; i++) b[i] = (index * 31 + i) & 0xff;
  return b;
}

var server = net.createServer(function(socket) {
  // One message per request, so that each arrives in reads of its own.
  var index = 0;
  socket.on('data', function() {
    if (index < sizes.length) socket.write(message(index, sizes[index++]));
    else socket.end();
  });
});

server.listen(0, '127.0.0.1', function() {
  var client = net.connect(server.address().port, '127.0.0.1');
  var chunks = [];
  var pending = 0;
  var index = 0;
  client.on('connect', function() { client.write('go'); });
  client.on('data', function(chunk) {
    chunks.push(chunk);
    pending += chunk.length;
    if (pending === sizes[index]) {
      pending = 0;
      index++;
      client.write('next');
    }
  });
  client.on('end', common.mustCall(function() {
    common.equal(index, sizes.length);
    var all = Buffer.concat(chunks);
    var offset = 0;
    for (var i = 0; i < sizes.length; i++) {
      var expected = message(i, sizes[i]);
      common.equal(all.slice(offset, offset + sizes[i]).toString('hex'), expected.toString('hex'),
                   'message ' + i + ' of ' + sizes[i] + ' bytes');
      offset += sizes[i];
    }
    common.equal(offset, all.length);
    chunks.forEach(function(chunk) { common.ok(Buffer.isBuffer(chunk)); });
    server.close();
  }));
});
