// Client requests as exact bytes on the wire, and responses from a raw server.
'use strict';
var common = require('../../common');
var http = require('http');
var wire = require('./wire');

var steps = wire.steps();
var step = steps.step, next = steps.next;

var ok = 'HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok';

// Each case makes a request to the port; the server records the bytes it got.
var requests = [
  { name: 'global agent: close',
    send: function(port) { return http.get({ host: '127.0.0.1', port: port, path: '/a?b' }); },
    bytes: 'GET /a?b HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nConnection: close\r\n\r\n' },
  { name: 'hostname wins; the default port is left out of the host header',
    send: function(port) {
      return http.get({ hostname: 'localhost', host: 'nowhere.invalid', port: port, defaultPort: port });
    },
    bytes: 'GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n' },
  { name: 'a string URL',
    send: function(port) { return http.get('http://127.0.0.1:' + port + '/x/y?z=1#frag'); },
    bytes: 'GET /x/y?z=1 HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nConnection: close\r\n\r\n' },
  { name: 'body in chunks, method upper-cased, basic authorization',
    send: function(port) {
      var req = http.request({ port: port, method: 'post', auth: 'user:pass' });
      req.write('abc');
      req.end(new Buffer('de'));
      return req;
    },
    bytes: 'POST / HTTP/1.1\r\nHost: localhost:PORT\r\nAuthorization: Basic dXNlcjpwYXNz\r\n' +
           'Connection: close\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n' },
  { name: 'headers as an array are sent unchanged, without a host header',
    send: function(port) {
      return http.get({ port: port, headers: [['X-A', '1'], ['X-A', '2'], ['x-b', 3]] });
    },
    bytes: 'GET / HTTP/1.1\r\nX-A: 1\r\nX-A: 2\r\nx-b: 3\r\nConnection: close\r\n\r\n' },
  { name: 'setHost off, a given content length, a keep-alive agent',
    send: function(port) {
      var req = http.request({ port: port, method: 'PUT', setHost: false,
                               agent: new http.Agent({ keepAlive: true }),
                               headers: { 'Content-Length': 1 } });
      req.end('z');
      return req;
    },
    bytes: 'PUT / HTTP/1.1\r\nContent-Length: 1\r\nConnection: keep-alive\r\n\r\nz' },
  { name: 'a given host header; injected lines are dropped',
    send: function(port) {
      return http.get({ port: port, headers: { host: 'h', 'X-V': 'a\r\nX-Injected: 1' } });
    },
    bytes: 'GET / HTTP/1.1\r\nhost: h\r\nX-V: aX-Injected: 1\r\nConnection: close\r\n\r\n' },
];

step(function() {
  var i = 0;
  var server = wire.rawServer(function(socket) { socket.end(ok); }, function(port) {
    (function run() {
      if (i === requests.length) return server.close(next);
      var c = requests[i++];
      var req = c.send(port);
      req.on('response', function(res) {
        common.equal(res.statusCode, 200, c.name);
        var body = '';
        res.on('data', function(d) { body += d; });
        res.on('end', function() {
          common.equal(body, 'ok', c.name);
          common.equal(server.requests.shift(), c.bytes.replace('PORT', port), c.name);
          run();
        });
      });
    })();
  });
});

// Refused before any connection is made.
step(function() {
  common.throws(function() { http.get({ port: 1, path: '/a b' }); },
                'Request path contains unescaped characters.', TypeError);
  common.throws(function() { http.get({ port: 1, path: '/a\r\nX: y' }); },
                'Request path contains unescaped characters.', TypeError);
  common.throws(function() { http.get({ port: 1, path: '/\u010d\u010a' }); },
                'Request path contains unescaped characters.', TypeError);
  common.throws(function() { http.get({ port: 1, method: 'GET / HTTP/1.1\r\nX:' }); },
                /^Method must be a valid HTTP token/, TypeError);
  common.throws(function() { http.get({ port: 1, headers: { 'X\r\nY': 'v' } }); },
                /^Header name must be a valid HTTP token/, TypeError);
  common.throws(function() { http.get({ port: 1, headers: { 'X-A': '\u010d\u010aX: y' } }); },
                /^Invalid character in header content/, TypeError);
  common.throws(function() { http.get({ port: 1, protocol: 'https:' }); },
                'Protocol "https:" not supported. Expected "http:".');
  next();
});

// 100 Continue, then the real response: 'continue' before 'response'.
step(function() {
  var server = wire.rawServer(function(socket, text) {
    common.equal(text, 'POST / HTTP/1.1\r\nExpect: 100-continue\r\nHost: localhost:' +
                 server.address().port + '\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n');
    socket.write('HTTP/1.1 100 Continue\r\n\r\n');
    socket.once('data', function(body) {
      common.equal(body, '4\r\nbody\r\n0\r\n\r\n');
      socket.end('HTTP/1.1 201 Created\r\nContent-Length: 0\r\n\r\n');
    });
  }, function(port) {
    var events = [];
    var req = http.request({ port: port, method: 'POST', headers: { Expect: '100-continue' } });
    req.on('continue', function() {
      events.push('continue');
      req.end('body');
    });
    req.on('response', function(res) {
      events.push('response ' + res.statusCode);
      res.resume();
      res.on('end', function() {
        common.deepEqual(events, ['continue', 'response 201']);
        server.close(next);
      });
    });
  });
});

// A response to HEAD announces a length but has no body; it completes at once.
step(function() {
  var server = wire.rawServer(function(socket) {
    socket.write('HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n');
  }, function(port) {
    http.request({ port: port, method: 'HEAD' }, common.mustCall(function(res) {
      common.equal(res.headers['content-length'], '1000');
      res.resume();
      res.on('end', function() { server.close(next); });
    })).end();
  });
});

// A server that closes without answering: one "socket hang up".
step(function() {
  var server = wire.rawServer(function(socket) { socket.end(); }, function(port) {
    var req = http.get({ port: port });
    req.on('error', common.mustCall(function(err) {
      common.equal(err.message, 'socket hang up');
      common.equal(err.code, 'ECONNRESET');
    }));
    req.on('close', function() { setImmediate(function() { server.close(next); }); });
  });
});

// A malformed response is a request error.
step(function() {
  var server = wire.rawServer(function(socket) { socket.end('HTTP/1.1 99x Nope\r\n\r\n'); }, function(port) {
    http.get({ port: port }).on('error', common.mustCall(function(err) {
      common.equal(err.message, 'Parse Error');
      common.equal(err.code, 'HPE_INVALID_STATUS');
      server.close(next);
    }));
  });
});

// CONNECT: tunnel bytes that come with the head reach the listener as the head, never
// parsed as another response.
step(function() {
  var server = wire.rawServer(function(socket, text) {
    common.equal(text, 'CONNECT example.org:443 HTTP/1.1\r\nHost: localhost:' +
                 server.address().port + '\r\nConnection: close\r\n\r\n');
    socket.write('HTTP/1.1 200 Connection established\r\n\r\nHTTP/1.1 500 Not A Response\r\n\r\n');
    socket.on('data', function(d) { socket.end('pong:' + d); });
  }, function(port) {
    var req = http.request({ port: port, method: 'CONNECT', path: 'example.org:443' });
    req.on('response', function() { common.fail('response event'); });
    req.on('connect', common.mustCall(function(res, socket, head) {
      common.equal(res.statusCode, 200);
      common.equal(head.toString(), 'HTTP/1.1 500 Not A Response\r\n\r\n');
      socket.write('ping');
      var text = '';
      socket.on('data', function(d) { text += d; });
      socket.on('end', function() {
        common.equal(text, 'pong:ping');
        server.close(next);
      });
    }));
    req.end();
  });
});

// An upgrade answered with 101; bytes of the new protocol in the same packet are the head.
step(function() {
  var server = wire.rawServer(function(socket) {
    socket.end('HTTP/1.1 101 Switching Protocols\r\nUpgrade: echo\r\nConnection: Upgrade\r\n\r\n\x00\x01');
  }, function(port) {
    var req = http.get({ port: port, headers: { Upgrade: 'echo', Connection: 'Upgrade' } });
    req.on('upgrade', common.mustCall(function(res, socket, head) {
      common.equal(res.statusCode, 101);
      common.equal(res.headers.upgrade, 'echo');
      common.deepEqual(Array.prototype.slice.call(head), [0, 1]);
      socket.destroy();
      server.close(next);
    }));
  });
});

// Abort in the middle of a response: the response reports 'aborted', the socket goes.
step(function() {
  var server = wire.rawServer(function(socket) {
    socket.write('HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nfirst');
    socket.on('close', common.mustCall(function() { server.close(next); }));
  }, function(port) {
    var req = http.get({ port: port }, function(res) {
      res.once('data', function(d) {
        common.equal(d.toString(), 'first');
        req.abort();
        common.ok(req.aborted > 0);
      });
      res.on('aborted', common.mustCall(function() {}));
    });
  });
});

// A request that times out while the server stays silent.
step(function() {
  var server = wire.rawServer(function() {}, function(port) {
    var req = http.get({ port: port });
    req.setTimeout(30, common.mustCall(function() {
      req.abort();
    }));
    req.on('error', function(err) { common.equal(err.code, 'ECONNRESET'); });
    req.on('close', function() { server.close(next); });
  });
});

// Connection refused reaches the request as its error.
step(function() {
  var server = require('net').createServer();
  wire.listen(server, function(port) {
    server.close(function() {
      http.get({ port: port, host: '127.0.0.1' }).on('error', common.mustCall(function(err) {
        common.equal(err.code, 'ECONNREFUSED');
        next();
      }));
    });
  });
});

next();
