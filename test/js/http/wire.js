// Raw sockets for the HTTP tests: exact bytes out, every byte in.
'use strict';
var net = require('net');

// Connects to port, writes the chunks one per turn of the loop, and calls back with all
// bytes received (as a binary string) once the server closes the connection, or once
// `until(text)` holds (the socket is then destroyed).
exports.exchange = function(port, chunks, until, cb) {
  if (typeof until === 'function' && cb === undefined) {
    cb = until;
    until = null;
  }
  var received = '';
  var done = false;
  var socket = net.connect(port, '127.0.0.1');
  function finish() {
    if (done) return;
    done = true;
    socket.destroy();
    cb(received, socket);
  }
  socket.setEncoding('binary');
  socket.on('data', function(d) {
    received += d;
    if (until && until(received)) finish();
  });
  socket.on('error', function() {});
  socket.on('close', finish);
  var i = 0;
  (function next() {
    if (i === chunks.length || done) return;
    socket.write(chunks[i++], 'binary');
    setImmediate(next);
  })();
  return socket;
};

// The date is the one part of a response that changes.
exports.normalize = function(text) {
  return text.replace(/\r\nDate: [^\r]*\r\n/, '\r\nDate: X\r\n');
};

// A server on loopback; calls back with it once it listens.
exports.listen = function(server, cb) {
  server.listen(0, '127.0.0.1', function() {
    cb(server.address().port);
  });
  return server;
};

// A TCP server that answers every connection with `respond(socket, requestText)` once the
// request head (and `bodyLength` bytes after it) has arrived; it records the requests.
exports.rawServer = function(respond, cb) {
  var server = net.createServer(function(socket) {
    var text = '';
    var answered = false;
    socket.setEncoding('binary');
    socket.on('error', function() {});
    socket.on('data', function(d) {
      text += d;
      var end = text.indexOf('\r\n\r\n');
      if (answered || end === -1) return;
      var length = /content-length: *(\d+)/i.exec(text.slice(0, end));
      if (length && text.length < end + 4 + +length[1]) return;
      answered = true;
      server.requests.push(text);
      respond(socket, text);
    });
  });
  server.requests = [];
  return exports.listen(server, cb);
};

// A sequence of asynchronous steps: `step(fn)` queues fn, `next()` runs the next one.
exports.steps = function() {
  var queue = [];
  return {
    step: function(fn) { queue.push(fn); },
    next: function() {
      var fn = queue.shift();
      if (fn) fn();
    }
  };
};
