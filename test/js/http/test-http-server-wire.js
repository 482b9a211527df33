// Server responses as exact bytes on the wire, and requests as parsed by the server.
'use strict';
var common = require('../../common');
var http = require('http');
var wire = require('./wire');

var close = 'Connection: close\r\n';

// Each case: the request bytes, what the handler does, the response bytes (Date normalised)
// and whether the server closes the connection after it.
var responses = [
  { name: 'chunked by default',
    request: 'GET / HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) { res.write('hello'); res.end(' world'); },
    response: 'HTTP/1.1 200 OK\r\nDate: X\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n' +
              '5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n' },
  { name: 'keep-alive with chunks',
    request: 'GET / HTTP/1.1\r\n\r\n',
    handle: function(req, res) { res.end(new Buffer('abc')); },
    response: 'HTTP/1.1 200 OK\r\nDate: X\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n' +
              '3\r\nabc\r\n0\r\n\r\n', keepAlive: true },
  { name: 'content length',
    request: 'GET / HTTP/1.1\r\n\r\n',
    handle: function(req, res) { res.writeHead(200, { 'Content-Length': 2 }); res.end('ok'); },
    response: 'HTTP/1.1 200 OK\r\nContent-Length: 2\r\nDate: X\r\nConnection: keep-alive\r\n\r\nok',
    keepAlive: true },
  { name: 'HEAD has no body',
    request: 'HEAD / HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) { res.write('ignored'); res.end('ignored too'); },
    response: 'HTTP/1.1 200 OK\r\nDate: X\r\nConnection: close\r\n\r\n' },
  { name: '204',
    request: 'GET / HTTP/1.1\r\n\r\n',
    handle: function(req, res) { res.writeHead(204); res.end('no'); },
    response: 'HTTP/1.1 204 No Content\r\nDate: X\r\nConnection: keep-alive\r\n\r\n', keepAlive: true },
  { name: '304 with chunked framing set by the user closes instead',
    request: 'GET / HTTP/1.1\r\n\r\n',
    handle: function(req, res) { res.writeHead(304, { 'Transfer-Encoding': 'chunked' }); res.end(); },
    response: 'HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\nDate: X\r\nConnection: close\r\n\r\n' },
  { name: 'HTTP/1.0 without te: no framing, close',
    request: 'GET / HTTP/1.0\r\n\r\n',
    handle: function(req, res) { res.end('x'); },
    response: 'HTTP/1.1 200 OK\r\nDate: X\r\nConnection: close\r\n\r\nx' },
  { name: 'HTTP/1.0 with te chunked',
    request: 'GET / HTTP/1.0\r\nTE: chunked\r\n\r\n',
    handle: function(req, res) { res.end('x'); },
    response: 'HTTP/1.1 200 OK\r\nDate: X\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n' },
  { name: 'phrases',
    request: 'GET / HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) { res.writeHead(404, { 'Content-Length': 0 }); res.end(); },
    response: 'HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nDate: X\r\nConnection: close\r\n\r\n' },
  { name: 'unknown phrase',
    request: 'GET / HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) { res.writeHead(299, { 'Content-Length': 0 }); res.end(); },
    response: 'HTTP/1.1 299 unknown\r\nContent-Length: 0\r\nDate: X\r\nConnection: close\r\n\r\n' },
  { name: 'own phrase, statusMessage property',
    request: 'GET / HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) { res.statusCode = 201; res.statusMessage = 'Made'; res.end(); },
    response: 'HTTP/1.1 201 Made\r\nDate: X\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n' },
  { name: 'phrase argument, headers from setHeader joined by writeHead',
    request: 'GET / HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) {
      res.setHeader('X-A', '1');
      res.setHeader('Set-Cookie', ['a=1', 'b=2']);
      res.writeHead(202, 'Fine', { 'X-B': 2, '': 'skipped', 'Content-Length': 0 });
      res.end();
    },
    response: 'HTTP/1.1 202 Fine\r\nX-A: 1\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nX-B: 2\r\n' +
              'Content-Length: 0\r\nDate: X\r\nConnection: close\r\n\r\n' },
  { name: 'line breaks in values are dropped with the blanks after them',
    request: 'GET / HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) {
      res.setHeader('X-A', 'a\r\n  b\n\tc\rd');
      res.writeHead(200, 'Evil\r\nX-Injected: 1', { 'Content-Length': 0 });
      res.end();
    },
    response: 'HTTP/1.1 200 EvilX-Injected: 1\r\nX-A: abcd\r\nContent-Length: 0\r\nDate: X\r\nConnection: close\r\n\r\n' },
  { name: 'a removed date, and a name that merely contains Date',
    request: 'GET / HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) {
      res.writeHead(200, { 'X-Date-Hint': 'later', 'Content-Length': 0 });
      res.end();
    },
    response: 'HTTP/1.1 200 OK\r\nX-Date-Hint: later\r\nContent-Length: 0\r\nConnection: close\r\n\r\n' },
  { name: 'a removed connection header closes without saying so',
    request: 'GET / HTTP/1.1\r\n\r\n',
    handle: function(req, res) {
      res.removeHeader('Connection');
      res.removeHeader('Date');
      res.end('z');
    },
    response: 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nz\r\n0\r\n\r\n' },
  { name: 'connection: close set by the handler',
    request: 'GET / HTTP/1.1\r\n\r\n',
    handle: function(req, res) {
      res.setHeader('Connection', 'close');
      res.end();
    },
    response: 'HTTP/1.1 200 OK\r\nConnection: close\r\nDate: X\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n' },
  { name: 'trailers',
    request: 'GET / HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) {
      res.writeHead(200, { Trailer: 'X-T' });
      res.write('a');
      res.addTrailers([['X-T', 'v\r\nX-Injected: 1'], ['X-U', 2]]);
      res.end();
    },
    response: 'HTTP/1.1 200 OK\r\nTrailer: X-T\r\nDate: X\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n' +
              '1\r\na\r\n0\r\nX-T: vX-Injected: 1\r\nX-U: 2\r\n\r\n' },
  { name: 'binary and base64 chunks are framed apart from their text',
    request: 'GET / HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) {
      res.write('\xff\x00', 'binary');
      res.write('aGk=', 'base64');
      res.end('\u00e9');
    },
    response: 'HTTP/1.1 200 OK\r\nDate: X\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n' +
              '2\r\n\xff\x00\r\n2\r\nhi\r\n2\r\n\xc3\xa9\r\n0\r\n\r\n' },
  { name: 'a head sent alone keeps one byte per character',
    request: 'GET / HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) {
      res.writeHead(200, { 'X-Latin': 'caf\u00e9', 'Content-Length': 0 });
      res.end();
    },
    response: 'HTTP/1.1 200 OK\r\nX-Latin: caf\xe9\r\nContent-Length: 0\r\nDate: X\r\nConnection: close\r\n\r\n' },
  { name: 'utf-16 text is framed as bytes, the head stays ASCII',
    request: 'GET / HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) { res.end('ab', 'utf16le'); },
    response: 'HTTP/1.1 200 OK\r\nDate: X\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n' +
              '4\r\na\x00b\x00\r\n0\r\n\r\n' },
  { name: 'unread request body is thrown away; the next request is answered',
    request: 'POST /1 HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello' +
             'GET /2 HTTP/1.1\r\n' + close + '\r\n',
    handle: function(req, res) { res.end(req.url); },
    response: 'HTTP/1.1 200 OK\r\nDate: X\r\nConnection: keep-alive\r\nTransfer-Encoding: chunked\r\n\r\n' +
              '2\r\n/1\r\n0\r\n\r\n' +
              'HTTP/1.1 200 OK\r\nDate: X\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n' +
              '2\r\n/2\r\n0\r\n\r\n' },
];

var current;
var server = http.createServer(function(req, res) { current.handle(req, res); });
wire.listen(server, function(port) {
  var i = 0;
  (function next() {
    if (i === responses.length) return requestFields(port);
    current = responses[i++];
    var closed = false;
    var expected = current.response;
    wire.exchange(port, [current.request], current.keepAlive && function(text) {
      return wire.normalize(text).length >= expected.length;
    }, function(text, socket) {
      text = text.replace(/\r\nDate: [^\r]*\r\n/g, '\r\nDate: X\r\n');
      common.equal(text, expected, current.name);
      next();
    });
  })();
});

// Received heads: request texts and the fields the server made of them.
var requests = [
  { request: 'GET /p?q=1 HTTP/1.1\r\nHost: a\r\nHost: b\r\nAccept: x\r\naccept: y\r\n' +
             'Set-Cookie: 1\r\nset-cookie: 2\r\nContent-Type: t1\r\nContent-Type: t2\r\n' +
             'X-Custom: c\r\nConstructor: k\r\n\r\n',
    method: 'GET', url: '/p?q=1', httpVersion: '1.1',
    headers: { host: 'a', accept: 'x, y', 'set-cookie': ['1', '2'], 'content-type': 't1',
               'x-custom': 'c', constructor: 'k' },
    rawHeaders: ['Host', 'a', 'Host', 'b', 'Accept', 'x', 'accept', 'y', 'Set-Cookie', '1',
                 'set-cookie', '2', 'Content-Type', 't1', 'Content-Type', 't2', 'X-Custom', 'c',
                 'Constructor', 'k'] },
  { request: 'PATCH /x HTTP/1.0\r\nContent-Length: 3\r\n\r\nabc',
    method: 'PATCH', url: '/x', httpVersion: '1.0', headers: { 'content-length': '3' },
    rawHeaders: ['Content-Length', '3'], body: 'abc' },
  { request: 'POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\nX-Trail: t\r\n\r\n',
    method: 'POST', url: '/', httpVersion: '1.1', headers: { 'transfer-encoding': 'chunked' },
    rawHeaders: ['Transfer-Encoding', 'chunked'], body: 'a',
    trailers: { 'x-trail': 't' }, rawTrailers: ['X-Trail', 't'] },
  { request: 'PURGE * HTTP/1.1\r\n\r\n', method: 'PURGE', url: '*', httpVersion: '1.1',
    headers: {}, rawHeaders: [] },
  { request: 'MKCALENDAR /c HTTP/1.1\r\n\r\n', method: 'MKCALENDAR', url: '/c', httpVersion: '1.1',
    headers: {}, rawHeaders: [] },
];

function requestFields(port) {
  var i = 0;
  server.removeAllListeners('request');
  server.on('request', function(req, res) {
    var c = requests[i - 1];
    common.equal(req.method, c.method);
    common.equal(req.url, c.url);
    common.equal(req.httpVersion, c.httpVersion);
    common.deepEqual(req.headers, c.headers);
    common.deepEqual(req.rawHeaders, c.rawHeaders);
    var body = '';
    req.setEncoding('binary');
    req.on('data', function(d) { body += d; });
    req.on('end', function() {
      common.equal(body, c.body || '');
      common.ok(req.complete);
      common.deepEqual(req.trailers, c.trailers || {});
      common.deepEqual(req.rawTrailers, c.rawTrailers || []);
      res.setHeader('Connection', 'close');
      res.end();
    });
  });
  (function next() {
    if (i === requests.length) return limits(port);
    var c = requests[i++];
    wire.exchange(port, [c.request], function(text) {
      common.ok(/^HTTP\/1.1 200 OK\r\n/.test(text), c.method);
      next();
    });
  })();
}

// maxHeadersCount caps the pairs kept; the raw list obeys it too.
function limits(port) {
  server.maxHeadersCount = 2;
  server.removeAllListeners('request');
  server.on('request', function(req, res) {
    if (req.url === '/many') {
      // 40 pairs come in two batches; the cap holds across them.
      common.deepEqual(req.rawHeaders, ['H0', 'v0', 'H1', 'v1']);
      common.deepEqual(req.headers, { h0: 'v0', h1: 'v1' });
    } else {
      common.deepEqual(req.rawHeaders, ['A', '1', 'B', '2']);
      common.deepEqual(req.headers, { a: '1', b: '2' });
    }
    res.end();
  });
  var many = 'GET /many HTTP/1.1\r\n';
  for (var i = 0; i < 40; i++) many += 'H' + i + ': v' + i + '\r\n';
  wire.exchange(port, [many + '\r\nGET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\nConnection: close\r\n\r\n'],
                common.mustCall(function(text) {
    common.equal(text.match(/HTTP\/1.1 200 OK/g).length, 2, text);
    server.close();
  }));
}
