// Every way to listen: no arguments, port and host, a configuration object, a path, an
// existing handle, a descriptor; and what a server reports about itself.
'use strict';
var common = require('../../common');
var net = require('net');
var TCP = process.binding('tcp_wrap').TCP;

// Accepts one connection on `server` through `connectArgs`, then closes it.
function roundTrip(name, server, connectArgs, next) {
  server.once('connection', function(s) { s.end(name); });
  var c = net.connect.apply(net, connectArgs);
  var got = '';
  c.setEncoding('utf8');
  c.on('data', function(d) { got += d; });
  c.on('end', function() {
    common.equal(got, name);
    server.close(next);
  });
}

// In a fresh directory, which no killed run under the same process id has left a socket in.
var pipePath = require('../fs/scratch').file('listen.sock');

var forms = [
  function anyPort(next) {
    var server = net.Server();
    server.listen(common.mustCall(function() {
      var a = server.address();
      common.equal(a.family, 'IPv6');
      common.equal(a.address, '::');
      roundTrip('any', server, [a.port, '127.0.0.1'], next);
    }));
  },
  function portAndHost(next) {
    var server = net.createServer().listen(0, 'localhost', 100, common.mustCall(function() {
      common.equal(server.address().address, '127.0.0.1');
      roundTrip('port+host', server, [server.address().port, '127.0.0.1'], next);
    }));
  },
  function options(next) {
    var server = net.createServer();
    server.listen({ port: 0, host: '::1', backlog: 10 }, common.mustCall(function() {
      common.deepEqual(Object.keys(server.address()), ['address', 'family', 'port']);
      common.equal(server.address().address, '::1');
      roundTrip('options', server, [{ port: server.address().port, host: '::1' }], next);
    }));
  },
  function pipe(next) {
    var server = net.createServer().listen(pipePath, common.mustCall(function() {
      common.equal(server.address(), pipePath);
      roundTrip('pipe', server, [pipePath], next);
    }));
  },
  function handle(next) {
    var h = new TCP();
    common.equal(h.bind('127.0.0.1', 0), 0);
    var server = net.createServer().listen(h, common.mustCall(function() {
      common.equal(server._handle, h);
      roundTrip('handle', server, [server.address().port, '127.0.0.1'], next);
    }));
  },
  function descriptor(next) {
    var h = new TCP();
    common.equal(h.bind('127.0.0.1', 0), 0);
    var out = {};
    h.getsockname(out);
    var server = net.createServer().listen({ fd: h.fd }, common.mustCall(function() {
      roundTrip('fd', server, [out.port, '127.0.0.1'], function() {
        h.close();
        next();
      });
    }));
  }
];

(function run(i) {
  if (i < forms.length) forms[i](function() { run(i + 1); });
})(0);

// Closed in the same tick as listen: no 'listening'.
var quick = net.createServer();
quick.on('listening', common.fail);
quick.listen(0);
quick.close(common.mustCall());

// An unreferenced listening server does not keep the process alive.
var idle = net.createServer();
idle.listen(0, '127.0.0.1', function() { idle.unref(); });
