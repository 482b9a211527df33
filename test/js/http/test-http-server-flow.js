// Server behaviour over one connection: pipelining, 100-continue, upgrades, CONNECT, idle
// timeouts and client errors.
'use strict';
var common = require('../../common');
var http = require('http');
var net = require('net');
var wire = require('./wire');

var steps = wire.steps();
var step = steps.step, next = steps.next;

// Two requests in one packet: the second is answered first by its handler, but its bytes
// wait until the first response is finished.
step(function() {
  var order = [];
  var server = http.createServer(function(req, res) {
    order.push(req.url);
    if (req.url === '/slow') {
      setTimeout(function() { res.end('slow'); }, 20);
    } else {
      res.end('fast');
    }
  });
  wire.listen(server, function(port) {
    wire.exchange(port, ['GET /slow HTTP/1.1\r\n\r\nGET /fast HTTP/1.1\r\nConnection: close\r\n\r\n'],
                  function(text) {
      common.deepEqual(order, ['/slow', '/fast']);
      var bodies = text.match(/\r\n\r\n4\r\n(\w+)\r\n0\r\n\r\n/g);
      common.deepEqual(bodies.map(function(b) { return b.slice(7, 11); }), ['slow', 'fast']);
      server.close(next);
    });
  });
});

// 100-continue without a checkContinue listener: the interim line comes first, then the
// request event, and the body can be read.
step(function() {
  var server = http.createServer(common.mustCall(function(req, res) {
    var body = '';
    req.on('data', function(d) { body += d; });
    req.on('end', function() { res.end('got ' + body); });
  }));
  wire.listen(server, function(port) {
    var socket = wire.exchange(port, [
      'POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\nConnection: close\r\n\r\n'
    ], function(text) {
      common.ok(text.indexOf('HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n') === 0, text);
      common.ok(/8\r\ngot body\r\n0\r\n\r\n$/.test(text), text);
      server.close(next);
    });
    socket.once('data', function(d) {
      common.equal(d, 'HTTP/1.1 100 Continue\r\n\r\n');
      socket.write('body');
    });
  });
});

// With a checkContinue listener that answers at once without 100, keep-alive is off: the
// connection closes after the final response.
step(function() {
  var server = http.createServer(function() { common.fail('request event'); });
  server.on('checkContinue', common.mustCall(function(req, res) {
    res.writeHead(417, { 'Content-Length': 0 });
    res.end();
  }));
  wire.listen(server, function(port) {
    wire.exchange(port, ['PUT / HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 9\r\n\r\n'],
                  function(text) {
      common.equal(wire.normalize(text),
                   'HTTP/1.1 417 Expectation Failed\r\nContent-Length: 0\r\nDate: X\r\n' +
                   'Connection: close\r\n\r\n');
      server.close(next);
    });
  });
});

// An upgrade: the head holds exactly the bytes after the request head; the socket is the
// listener's to use.
step(function() {
  var server = http.createServer(function() { common.fail('request event'); });
  server.on('upgrade', common.mustCall(function(req, socket, head) {
    common.equal(req.headers.upgrade, 'echo');
    common.equal(head.toString(), 'early');
    socket.write('HTTP/1.1 101 Switching Protocols\r\nUpgrade: echo\r\nConnection: Upgrade\r\n\r\n');
    socket.write(head);
    socket.on('data', function(d) {
      socket.end(d);
    });
  }));
  wire.listen(server, function(port) {
    var socket = wire.exchange(port, [
      'GET /ws HTTP/1.1\r\nUpgrade: echo\r\nConnection: Upgrade\r\n\r\nearly'
    ], function(text) {
      common.equal(text, 'HTTP/1.1 101 Switching Protocols\r\nUpgrade: echo\r\nConnection: Upgrade\r\n\r\n' +
                   'earlylate');
      server.close(next);
    });
    socket.once('data', function() { socket.write('late'); });
  });
});

// A socket one server upgraded and handed to another: the second parses what follows, and
// each server keeps its own listeners. An error reaches both, and again when the default
// client-error handling destroys the socket with it.
step(function() {
  var errors = [];
  var second = http.createServer(common.mustCall(function(req, res) {
    res.end('second ' + req.url);
    req.socket.emit('error', new Error('late'));
  }));
  second.on('clientError', function(err) { errors.push('second ' + err.message); });
  var first = http.createServer(function() { common.fail('request event'); });
  first.on('clientError', function(err) { errors.push('first ' + err.message); });
  first.on('upgrade', common.mustCall(function(req, socket, head) {
    socket.unshift(head);
    second.emit('connection', socket);
  }));
  wire.listen(first, function(port) {
    wire.exchange(port, [
      'GET /a HTTP/1.1\r\nUpgrade: other\r\nConnection: Upgrade\r\n\r\n' +
      'GET /b HTTP/1.1\r\nConnection: close\r\n\r\n'
    ], function(text) {
      common.ok(/^HTTP\/1\.1 200 OK\r\n[^]*\r\n\r\n9\r\nsecond \/b\r\n0\r\n\r\n$/.test(text), text);
      common.deepEqual(errors.sort(), ['first late', 'first late', 'second late', 'second late']);
      first.close(next);
    });
  });
});

// CONNECT: the tunnel bytes in the same packet arrive as the head.
step(function() {
  var server = http.createServer(function() { common.fail('request event'); });
  server.on('connect', common.mustCall(function(req, socket, head) {
    common.equal(req.method, 'CONNECT');
    common.equal(req.url, 'example.org:443');
    common.equal(head.toString('binary'), '\x16\x03\x01GET / HTTP/1.1\r\n\r\n');
    socket.end('HTTP/1.1 200 Connection established\r\n\r\ntunnel');
  }));
  wire.listen(server, function(port) {
    wire.exchange(port, ['CONNECT example.org:443 HTTP/1.1\r\n\r\n\x16\x03\x01GET / HTTP/1.1\r\n\r\n'],
                  function(text) {
      common.equal(text, 'HTTP/1.1 200 Connection established\r\n\r\ntunnel');
      server.close(next);
    });
  });
});

// Upgrade and CONNECT without listeners close the connection unanswered.
step(function() {
  var server = http.createServer(function() { common.fail('request event'); });
  wire.listen(server, function(port) {
    wire.exchange(port, ['GET / HTTP/1.1\r\nUpgrade: x\r\nConnection: upgrade\r\n\r\n'], function(text) {
      common.equal(text, '');
      wire.exchange(port, ['CONNECT a:1 HTTP/1.1\r\n\r\n'], function(text) {
        common.equal(text, '');
        server.close(next);
      });
    });
  });
});

// Idle connections: with nobody listening for 'timeout' the socket is destroyed; a server
// listener gets the socket instead. (The first connection's short idle time starts once its
// response is out: on a loaded machine it could otherwise run out before the request is read.)
step(function() {
  var server = http.createServer(function(req, res) {
    res.end();
    req.socket.setTimeout(30);
  });
  wire.listen(server, function(port) {
    wire.exchange(port, ['GET / HTTP/1.1\r\n\r\n'], function(text) {
      common.ok(/^HTTP\/1.1 200 OK/.test(text));
      var timeouts = 0;
      server.setTimeout(30, function(socket) {
        timeouts++;
        socket.end();
      });
      wire.exchange(port, [], function(text) {
        common.equal(text, '');
        common.equal(timeouts, 1);
        server.close(next);
      });
    });
  });
});

// A timeout while a request is in progress reaches the request, then the server. (The idle
// time starts once the request is read and is turned off by the first expiry, so that a
// loaded machine sees exactly one.)
step(function() {
  var server = http.createServer(common.mustCall(function(req, res) {
    req.socket.setTimeout(30);
    req.on('timeout', common.mustCall(function(socket) {
      socket.setTimeout(0);
      res.end('late');
    }));
  }));
  server.on('timeout', common.mustCall(function() {}));
  wire.listen(server, function(port) {
    wire.exchange(port, ['POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc'], function(text) {
      return /0\r\n\r\n$/.test(text);
    }, function(text) {
      common.ok(/4\r\nlate\r\n0\r\n\r\n$/.test(text));
      server.close(next);
    });
  });
});

// A parse error: clientError with the parser's error, then the connection closes.
step(function() {
  var server = http.createServer(function() { common.fail('request event'); });
  server.on('clientError', common.mustCall(function(err, socket) {
    common.equal(err.message, 'Parse Error');
    common.equal(err.code, 'HPE_INVALID_METHOD');
    common.ok(socket instanceof net.Socket);
  }));
  wire.listen(server, function(port) {
    wire.exchange(port, ['BREW /pot HTTP/1.1\r\n\r\n'], function(text) {
      common.equal(text, '');
      server.close(next);
    });
  });
});

// A client that leaves mid-body: the request is aborted and closed.
step(function() {
  var server = http.createServer(common.mustCall(function(req, res) {
    req.on('aborted', common.mustCall(function() {
      req.on('close', common.mustCall(function() {
        server.close(next);
      }));
    }));
    req.resume();
  }));
  wire.listen(server, function(port) {
    var socket = net.connect(port, '127.0.0.1', function() {
      socket.write('POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc');
      setTimeout(function() { socket.destroy(); }, 20);
    });
  });
});

// A client that leaves with three pipelined requests unanswered and one answered: the three
// are aborted and closed, oldest first, and the answered one is not.
step(function() {
  var events = [];
  var server = http.createServer(function(req, res) {
    req.on('aborted', function() { events.push('aborted ' + req.url); });
    req.on('close', function() { events.push('close ' + req.url); });
    if (req.url === '/0') res.end('zero');
    if (req.url === '/3') setTimeout(function() { socket.destroy(); }, 20);
  });
  var socket;
  server.on('connection', function(s) {
    s.on('close', function() {
      common.deepEqual(events, ['aborted /1', 'close /1', 'aborted /2', 'close /2',
                                'aborted /3', 'close /3']);
      server.close(next);
    });
  });
  wire.listen(server, function(port) {
    socket = net.connect(port, '127.0.0.1', function() {
      socket.write('GET /0 HTTP/1.1\r\n\r\nGET /1 HTTP/1.1\r\n\r\n' +
                   'GET /2 HTTP/1.1\r\n\r\nGET /3 HTTP/1.1\r\n\r\n');
    });
    socket.on('error', function() {});
  });
});

// Responses on one keep-alive connection: only the one that owns the socket when the
// client leaves gets 'close', and answering many does not pile up listeners on the socket.
step(function() {
  var closed = [];
  var closeListeners = [];
  var server = http.createServer(function(req, res) {
    closeListeners.push(req.socket.listeners('close').length);
    res.on('close', function() { closed.push(req.url); });
    if (req.url === '/hang') {
      req.socket.destroy();
      return;
    }
    res.end(req.url);
  });
  wire.listen(server, function(port) {
    var paths = ['/1', '/2', '/3', '/4', '/hang'];
    var socket = net.connect(port, '127.0.0.1', function() {
      socket.write('GET ' + paths.shift() + ' HTTP/1.1\r\n\r\n');
    });
    socket.on('data', function() {
      if (paths.length) socket.write('GET ' + paths.shift() + ' HTTP/1.1\r\n\r\n');
    });
    socket.on('close', function() {
      setImmediate(function() {
        common.deepEqual(closed, ['/hang']);
        common.equal(closeListeners.length, 5);
        closeListeners.forEach(function(n) { common.equal(n, closeListeners[0]); });
        server.close(next);
      });
    });
  });
});

// Pipelined requests with heads long enough to arrive in batches: each keeps its own raw
// list, whole, also once the next one has been read, and none of it becomes trailers.
step(function() {
  var seen = [];
  var server = http.createServer(function(req, res) {
    seen.push(req);
    res.end();
  });
  function head(tag) {
    var text = 'GET /' + tag + ' HTTP/1.1\r\n';
    for (var i = 0; i < 40; i++) text += 'H' + i + ': ' + tag + i + '\r\n';
    return text + '\r\n';
  }
  wire.listen(server, function(port) {
    wire.exchange(port, [head('a') + head('b') + head('c').replace('\r\n', '\r\nConnection: close\r\n')],
                  common.mustCall(function() {
      common.equal(seen.length, 3);
      seen.forEach(function(req, n) {
        var tag = 'abc'[n];
        var raw = n === 2 ? ['Connection', 'close'] : [];
        for (var i = 0; i < 40; i++) raw.push('H' + i, tag + i);
        common.deepEqual(req.rawHeaders, raw);
        common.equal(req.headers.h39, tag + 39);
        common.deepEqual(req.rawTrailers, []);
      });
      server.close(next);
    }));
  });
});

// A flood of pipelined requests to a handler that answers only once the client has sent
// them all: reading stops while many wait for their responses (without that all 401 would
// wait at once), and every request is still answered, in order.
step(function() {
  var pending = 0, most = 0, count = 0;
  var held = [];
  var server = http.createServer(function(req, res) {
    count++;
    most = Math.max(most, ++pending);
    function answer() {
      pending--;
      res.end(req.url.slice(1) + ';');
    }
    if (held) held.push(answer); else setImmediate(answer);
  });
  var chunks = [];
  for (var i = 0; i < 400; i++) {
    if (i % 20 === 0) chunks.push('');
    chunks[chunks.length - 1] += 'GET /' + i + ' HTTP/1.1\r\n\r\n';
  }
  chunks.push('GET /end HTTP/1.1\r\nConnection: close\r\n\r\n');
  wire.listen(server, function(port) {
    var received = '';
    var socket = net.connect(port, '127.0.0.1', function() {
      (function send() {
        if (!chunks.length) {
          return setTimeout(function() {
            var answers = held;
            held = null;
            answers.forEach(function(fn) { fn(); });
          }, 20);
        }
        socket.write(chunks.shift());
        setTimeout(send, 2);
      })();
    });
    socket.setEncoding('binary');
    socket.on('data', function(d) { received += d; });
    socket.on('end', function() {
      common.equal(count, 401);
      common.ok(most < 300, most + ' requests waited at once');
      var order = received.match(/\n\w+;\r/g).map(function(m) {
        return m.slice(1, -2);
      });
      common.equal(order.join(), Array.apply(null, Array(400)).map(function(_, i) {
        return i;
      }).concat('end').join());
      server.close(next);
    });
  });
});

// A connection that leaves in the middle of a long head: what was collected of it does not
// reach the next connection, which gets the same pooled parser.
step(function() {
  var server = http.createServer(common.mustCall(function(req, res) {
    common.equal(req.url, '/next');
    common.equal(req.rawHeaders.length, 80);
    res.end();
  }));
  var many = '';
  for (var i = 0; i < 40; i++) many += 'H' + i + ': v\r\n';
  wire.listen(server, function(port) {
    var socket = net.connect(port, '127.0.0.1', function() {
      socket.end('GET /secret HTTP/1.1\r\n' + many);
    });
    socket.on('close', function() {
      var head = 'GET /next HTTP/1.1\r\nConnection: close\r\n' + many.slice('H0: v\r\n'.length);
      wire.exchange(port, [head + '\r\n'], function(text) {
        common.ok(/^HTTP\/1.1 200 OK/.test(text), text);
        server.close(next);
      });
    });
  });
});

// Reading is paused while responses back up, and resumed when they drain: a large response
// to each of many pipelined requests still arrives whole and in order.
step(function() {
  var big = new Buffer(256 * 1024);
  big.fill('x');
  var count = 0;
  var server = http.createServer(function(req, res) {
    count++;
    res.writeHead(200, { 'Content-Length': big.length + req.url.length });
    res.write(big);
    res.end(req.url);
  });
  wire.listen(server, function(port) {
    var text = '';
    for (var i = 0; i < 20; i++) text += 'GET /' + i + ' HTTP/1.1\r\n\r\n';
    text += 'GET /end HTTP/1.1\r\nConnection: close\r\n\r\n';
    wire.exchange(port, [text], function(received) {
      common.equal(count, 21);
      var tails = received.match(/x+\/(\d+|end)/g).map(function(s) { return s.replace(/x+/, ''); });
      var expected = [];
      for (var i = 0; i < 20; i++) expected.push('/' + i);
      expected.push('/end');
      common.deepEqual(tails, expected);
      server.close(next);
    });
  });
});

// 'request' and 'prefinish' reach every listener, and an overridden emit sees them, however
// the server dispatches them; each listener gets the emitter as `this`.
step(function() {
  var seen = [];
  var server = http.createServer(function(req, res) {
    seen.push(['first', this === server]);
    res.on('prefinish', function() { seen.push(['prefinish', this === res]); });
    res.end('ok');
  });
  server.on('request', function() { seen.push(['second', this === server]); });
  var emit = server.emit;
  server.emit = function(type) {
    if (type === 'request') seen.push(['emit']);
    return emit.apply(this, arguments);
  };
  wire.listen(server, function(port) {
    wire.exchange(port, ['GET / HTTP/1.1\r\nConnection: close\r\n\r\n'], function(text) {
      common.ok(/^HTTP\/1.1 200 OK/.test(text));
      common.deepEqual(seen, [['emit'], ['first', true], ['prefinish', true], ['second', true]]);
      server.close(next);
    });
  });
});

next();
