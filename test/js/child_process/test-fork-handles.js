// Handles sent over the channel: servers that the child then serves, raw handles, sockets of
// a server with their count kept by the child, and one handle at a time.
'use strict';
var common = require('../../common');
var cp = require('child_process');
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
    server.close(common.mustCall(function() {
      child.disconnect();
    }));
  });
  server.listen(0, '127.0.0.1', function() {
    read(server.address().port, common.mustCall(function(text) {
      common.equal(text, 'greeted by ' + child.pid);
    }));
  });
}

child.on('exit', common.mustCall(function(code) {
  common.equal(code, 0);
  common.deepEqual(reports[reports.length - 1], { got: 'socket', kind: 'socket' });
}));
