// The end of one side: with allowHalfOpen the socket stays writable after 'end' and closes
// once its own end was written; without it the socket ends its side itself, and later
// writes fail with EPIPE.
'use strict';
var common = require('../../common');
var net = require('net');

// Server half-open: it hears the client's end, then still answers.
var halfOpen = net.createServer({ allowHalfOpen: true }, function(socket) {
  var got = '';
  socket.setEncoding('utf8');
  socket.on('data', function(d) { got += d; });
  socket.on('end', common.mustCall(function() {
    common.equal(got, 'question');
    common.equal(socket.writable, true);
    socket.end('answer');
  }));
  socket.on('close', common.mustCall(function(hadError) {
    common.equal(hadError, false);
    halfOpen.close();
  }));
});
halfOpen.listen(0, '127.0.0.1', function() {
  var client = net.connect({ port: halfOpen.address().port, host: '127.0.0.1', allowHalfOpen: true });
  var reply = '';
  client.setEncoding('utf8');
  client.on('data', function(d) { reply += d; });
  client.end('question');
  client.on('end', common.mustCall(function() {
    common.equal(reply, 'answer');
  }));
  client.on('close', common.mustCall());
});

// Server not half-open: the client's end closes the server's socket; writing after that
// reports EPIPE to 'error' and to the write callback.
var closing = net.createServer(function(socket) {
  socket.on('end', common.mustCall(function() {
    socket.on('error', common.mustCall(function(err) {
      common.equal(err.message, 'This socket has been ended by the other party');
      common.equal(err.code, 'EPIPE');
    }));
    socket.write('late', common.mustCall(function(err) {
      common.equal(err.code, 'EPIPE');
    }));
  }));
  socket.on('close', common.mustCall(function() {
    closing.close();
  }));
  socket.resume();
});
closing.listen(0, '127.0.0.1', function() {
  var client = net.connect(closing.address().port, '127.0.0.1', function() {
    client.end();
  });
  client.on('end', common.mustCall());
  client.resume();
});
