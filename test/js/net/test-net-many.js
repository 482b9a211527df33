// 200 clients at once on one server: every one is answered with its own data; the server's
// counts follow, and closing the server waits for the connections still open.
'use strict';
var common = require('../../common');
var net = require('net');

var N = 200;
var server = net.createServer(function(socket) {
  socket.setEncoding('utf8');
  var line = '';
  socket.on('data', function(d) {
    line += d;
    if (line.indexOf('\n') >= 0) socket.end('re:' + line);
  });
});

var answered = 0;
server.listen(0, '127.0.0.1', function() {
  var port = server.address().port;
  for (var i = 0; i < N; i++) client(i, port);
});

function client(i, port) {
  var s = net.connect(port, '127.0.0.1', function() {
    s.write('client ' + i + '\n');
  });
  var reply = '';
  s.setEncoding('utf8');
  s.on('data', function(d) { reply += d; });
  s.on('end', function() {
    common.equal(reply, 're:client ' + i + '\n');
    if (++answered === N) done();
  });
}

function done() {
  server.getConnections(common.mustCall(function(err, count) {
    common.equal(err, null);
    common.ok(count >= 0 && count <= N);
  }));
  server.close(common.mustCall(function() {
    common.equal(answered, N);
    common.equal(server._connections, 0);
  }));
}

// A server closed with a connection open: 'close' waits until that socket is gone.
var events = [];
var holder = net.createServer(function(socket) {
  holder.close(function() {
    events.push('server close');
    common.deepEqual(events, ['client end', 'server close']);
  });
  holder.getConnections(common.mustCall(function(err, count) {
    common.equal(count, 1);
    socket.end();
  }));
});
holder.listen(0, '127.0.0.1', function() {
  var c = net.connect(holder.address().port, '127.0.0.1');
  c.on('end', function() { events.push('client end'); });
  c.resume();
});

// maxConnections: the connection over the limit is closed at once without 'connection'.
var limited = net.createServer(function(socket) {
  seen++;
  sockets.push(socket);
  if (seen === 2) {
    var third = net.connect(limited.address().port, '127.0.0.1');
    third.on('close', common.mustCall(function() {
      common.equal(seen, 2);
      sockets.forEach(function(s) { s.destroy(); });
      limited.close();
    }));
    third.resume();
  }
});
var seen = 0;
var sockets = [];
limited.maxConnections = 2;
limited.listen(0, '127.0.0.1', function() {
  var port = limited.address().port;
  for (var i = 0; i < 2; i++) net.connect(port, '127.0.0.1').resume();
});
