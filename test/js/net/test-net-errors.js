// Errors of connecting and listening arrive as errno-style errors with code, errno and
// syscall, and the socket or server is left closed.
'use strict';
var common = require('../../common');
var net = require('net');

// A port that was free a moment ago: a server listened on it and closed.
function freePort(cb) {
  var s = net.createServer().listen(0, '127.0.0.1', function() {
    var port = s.address().port;
    s.close(function() { cb(port); });
  });
}

freePort(function(port) {
  var client = net.connect(port, '127.0.0.1');
  client.on('error', common.mustCall(function(err) {
    common.equal(err.code, 'ECONNREFUSED');
    common.equal(err.errno, 'ECONNREFUSED');
    common.equal(err.syscall, 'connect');
    common.equal(err.message, 'connect ECONNREFUSED');
    common.equal(client.destroyed, true);
  }));
  client.on('close', common.mustCall(function(hadError) {
    common.equal(hadError, true);
  }));
  client.on('connect', common.mustCall(null, 0));
});

// Listening twice on one port.
var first = net.createServer().listen(0, '127.0.0.1', common.mustCall(function() {
  var port = first.address().port;
  var second = net.createServer();
  second.on('listening', common.mustCall(null, 0));
  second.listen(port, '127.0.0.1');
  second.on('error', common.mustCall(function(err) {
    common.equal(err.code, 'EADDRINUSE');
    common.equal(err.errno, 'EADDRINUSE');
    common.equal(err.syscall, 'listen');
    common.equal(second.address(), null);
    first.close();
  }));
}));

// A host name that cannot exist: the lookup error comes first, then 'error', then 'close'.
var events = [];
var lost = net.connect(80, 'no-such-host..invalid');
lost.on('lookup', function(err, ip) {
  events.push('lookup ' + err.code);
  common.equal(ip, undefined);
});
lost.on('error', function(err) {
  events.push('error ' + err.code + ' ' + err.hostname);
  common.equal(err.syscall, 'getaddrinfo');
});
lost.on('close', common.mustCall(function(hadError) {
  events.push('close ' + hadError);
  common.deepEqual(events, ['lookup ENOTFOUND', 'error ENOTFOUND no-such-host..invalid',
                            'close false']);
}));

// Closing a server that never listened.
net.createServer().close(common.mustCall(function(err) {
  common.equal(err.message, 'Not running');
}));

// Argument errors are thrown at once.
var throwing = [
  [{ port: '' }, 'port should be >= 0 and < 65536: ', RangeError],
  [{ port: '  ' }, 'port should be >= 0 and < 65536:   ', RangeError],
  [{ port: 70000 }, 'port should be >= 0 and < 65536: 70000', RangeError],
  [{ port: -1 }, 'port should be >= 0 and < 65536: -1', RangeError],
  [{ port: 'x' }, 'port should be >= 0 and < 65536: x', RangeError],
  [{ port: true }, 'port should be a number or string: true', TypeError],
  [{ port: 80, localAddress: 'nope' }, 'localAddress must be a valid IP: nope', TypeError],
  [{ port: 80, localPort: '1' }, 'localPort should be a number: 1', TypeError]
];
throwing.forEach(function(c) {
  var s = new net.Socket();
  common.throws(function() { s.connect(c[0]); }, c[1], c[2]);
  s.destroy();
});
common.throws(function() { new net.Socket().write(5); }, 'invalid data', TypeError);
common.throws(function() { net.createServer().listen({}); }, 'Invalid listen argument: [object Object]');

// A path that is not a string is still a path: the connect fails like any missing one.
var odd = net.connect({ path: 5 });
odd.on('error', common.mustCall(function(err) {
  common.equal(err.code, 'ENOENT');
  common.equal(err.syscall, 'connect');
}));
