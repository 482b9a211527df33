// Random and mutated requests against a server, mutated responses against the client: the
// process stays up, every connection closes, and a valid exchange still works afterwards.
'use strict';
var common = require('../../common');
var http = require('http');
var net = require('net');
var wire = require('./wire');

// A fixed sequence, so that a failure can be replayed.
var seed = 12345;
function random(n) {
  seed = (seed * 1103515245 + 12345) & 0x7fffffff;
  return seed % n;
}

var requests = [
  'GET /a?b=c HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n\r\n',
  'POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello',
  'PUT /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\nX-T: 1\r\n\r\n',
  'GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /2 HTTP/1.1\r\n\r\n',
  'GET /ws HTTP/1.1\r\nUpgrade: x\r\nConnection: Upgrade\r\n\r\nrest',
  'POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n',
];

var responses = [
  'HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello',
  'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n',
  'HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n',
  'HTTP/1.0 200 OK\r\n\r\nuntil the end',
];

var specials = ['\r', '\n', '\r\n', ':', ' ', '\x00', '\xff', '-', '9', 'f', ';', '\t'];

function mutate(text) {
  var n = 1 + random(4);
  for (var i = 0; i < n; i++) {
    var at = random(text.length + 1);
    switch (random(6)) {
      case 0:  // replace a byte
        text = text.slice(0, at) + String.fromCharCode(random(256)) + text.slice(at + 1);
        break;
      case 1:  // insert a separator or digit
        text = text.slice(0, at) + specials[random(specials.length)] + text.slice(at);
        break;
      case 2:  // cut a range out
        text = text.slice(0, at) + text.slice(at + random(8));
        break;
      case 3:  // repeat a range
        var piece = text.slice(at, at + random(40));
        text = text.slice(0, at) + piece + piece + text.slice(at);
        break;
      case 4:  // truncate
        text = text.slice(0, at);
        break;
      case 5:  // an overlong run
        text = text.slice(0, at) + new Array(2 + random(20000)).join('a') + text.slice(at);
        break;
    }
  }
  return text;
}

function randomBytes() {
  var s = '';
  var n = random(300);
  for (var i = 0; i < n; i++) s += String.fromCharCode(random(256));
  return s;
}

// The bytes cut into pieces at random places.
function pieces(text) {
  var out = [];
  while (text.length) {
    var n = 1 + random(Math.max(1, text.length));
    out.push(text.slice(0, n));
    text = text.slice(n);
  }
  return out;
}

var requestCount = 0, clientErrors = 0;
var server = http.createServer(function(req, res) {
  requestCount++;
  req.resume();
  req.on('end', function() { res.end('ok ' + req.url); });
});
server.on('clientError', function(err, socket) {
  clientErrors++;
  common.ok(err instanceof Error);
  socket.destroy();
});
server.on('upgrade', function(req, socket, head) { socket.destroy(); });
// Connections left waiting by truncated input are closed by the idle timeout.
server.setTimeout(200);

var total = 400;
var parallel = 16;

wire.listen(server, function(port) {
  var started = 0, finished = 0;
  function one() {
    if (started === total) return;
    started++;
    var text = random(5) === 0 ? randomBytes() : mutate(requests[random(requests.length)]);
    wire.exchange(port, pieces(text), function() {
      finished++;
      if (finished === total) return afterServerFuzz(port);
      one();
    });
  }
  for (var i = 0; i < parallel; i++) one();
});

function afterServerFuzz(port) {
  common.ok(clientErrors > 0, 'some inputs were rejected');
  common.ok(requestCount > 0, 'some inputs were answered');
  server.getConnections(function(err, n) {
    common.equal(n, 0, 'open connections after the fuzz loop');
    wire.exchange(port, ['POST /valid HTTP/1.1\r\nContent-Length: 2\r\nConnection: close\r\n\r\nhi'],
                  common.mustCall(function(text) {
      common.ok(/\r\n\r\n9\r\nok \/valid\r\n0\r\n\r\n$/.test(text), text);
      server.close(clientFuzz);
    }));
  });
}

// The client against mutated responses: a response or an error, once, never a crash.
function clientFuzz() {
  var response;
  var raw = net.createServer(function(socket) {
    socket.on('error', function() {});
    socket.once('data', function() {
      pieces(response).forEach(function(p) { socket.write(p, 'binary'); });
      socket.end();
    });
  });
  wire.listen(raw, function(port) {
    var left = 150, answered = 0, failed = 0;
    (function run() {
      if (left-- === 0) {
        common.ok(answered > 0 && failed > 0, answered + ' answered, ' + failed + ' failed');
        return valid(port);
      }
      response = mutate(responses[random(responses.length)]);
      var outcomes = 0;
      var req = http.get({ host: '127.0.0.1', port: port }, function(res) {
        outcomes++;
        answered++;
        res.on('error', function() {});
        res.resume();
      });
      req.on('error', function(err) {
        common.ok(err instanceof Error);
        outcomes++;
        failed++;
      });
      req.on('close', function() {
        setImmediate(function() {
          common.ok(outcomes >= 1, 'no outcome for ' + JSON.stringify(response));
          run();
        });
      });
    })();
  });

  function valid(port) {
    response = responses[0];
    http.get({ host: '127.0.0.1', port: port }, common.mustCall(function(res) {
      var body = '';
      res.on('data', function(d) { body += d; });
      res.on('end', function() {
        common.equal(body, 'hello');
        raw.close();
      });
    }));
  }
}
