// Handles sent over the channel: servers that the child then serves, raw handles, sockets of
// a server with their count kept by the child, datagram sockets, and one handle at a time.
'use strict';
var common = require('../../common');
var cp = require('child_process');
var dgram = require('dgram');
var net = require('net');
var path = require('path');

var child = cp.fork(path.join(common.fixturesDir, 'child_process', 'handle-receiver.js'));
var reports = [];
child.on('message', function(m) { reports.push(m); });

function listening(next) {
  var server = net.createServer();
  server.listen(0, '127.0.0.1', function() { next(server); });
  return server;
}

function read(port, next) {
  var text = '';
  net.connect(port, '127.0.0.1').on('data', function(d) { text += d; })
     .on('end', function() { next(text); });
}

function whenReported(n, next) {
  if (reports.length >= n) return next();
  child.once('message', function() { whenReported(n, next); });
}

listening(function(first) {
  listening(function(second) {
    // The second handle waits for the child's receipt of the first; so does the message
    // between them, which keeps its place.
    child.send('first', first);
    child.send('between');
    child.send('second', second);
    child.send('raw', second._handle);
    common.equal(child._handleQueue.length, 3);

    whenReported(4, function() {
      common.deepEqual(reports, [{ got: 'first', kind: 'server' },
                                 { got: 'between', kind: 'undefined' },
                                 { got: 'second', kind: 'server' },
                                 { got: 'raw', kind: 'object' }]);
      common.equal(child._handleQueue, null);
      // Only the child listens now.
      var port = first.address().port;
      first.close();
      second.close();
      read(port, common.mustCall(function(text) {
        common.equal(text, 'accepted by ' + child.pid);
        passSocket();
      }));
    });
  });
});

// A connection this process accepted is served by the child; closing the server waits until
// the child's copy is closed too.
function passSocket() {
  var server = net.createServer(function(socket) {
    child.send('socket', socket);
    common.equal(socket._handle, null);
    server.close(common.mustCall(passDatagrams));
  });
  server.listen(0, '127.0.0.1', function() {
    read(server.address().port, common.mustCall(function(text) {
      common.equal(text, 'greeted by ' + child.pid);
    }));
  });
}

// A bound datagram socket, and a raw one: once we stop reading, the child gets the datagrams.
function passDatagrams() {
  var socket = dgram.createSocket('udp6');
  socket.bind(0, '::1', function() {
    var raw = dgram.createSocket('udp4');
    raw.bind(0, '127.0.0.1', function() {
      var before = reports.length;
      child.send('datagrams', socket);
      child.send('raw datagrams', raw._handle);
      whenReported(before + 2, function() {
        common.deepEqual(reports.slice(before), [{ got: 'datagrams', kind: 'datagrams' },
                                                 { got: 'raw datagrams', kind: 'object' }]);
        var port = socket.address().port;
        socket.close();
        raw.close();
        child.once('message', common.mustCall(function(m) {
          common.deepEqual(m, { datagram: 'to the child', type: 'udp6' });
          child.disconnect();
        }));
        var sender = dgram.createSocket('udp6');
        var data = new Buffer('to the child');
        sender.send(data, 0, data.length, port, '::1', function() { sender.close(); });
      });
    });
  });
}

child.on('exit', common.mustCall(function(code) {
  common.equal(code, 0);
  common.equal(reports.length, 8);
  common.deepEqual(reports[4], { got: 'socket', kind: 'socket' });
}));
