// Malformed bytes after valid pipelined requests: the requests before the error are answered
// first, in order; then the error goes to 'clientError' or, with nobody listening, the client
// gets 400 (431 for an oversized head) and the connection closes.
'use strict';
var common = require('../../common');
var http = require('http');
var net = require('net');
var wire = require('./wire');

var steps = wire.steps();
var step = steps.step, next = steps.next;

var badRequest = 'HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n';
var tooLarge = 'HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n\r\n';
var two = 'GET /1 HTTP/1.1\r\n\r\nGET /2 HTTP/1.1\r\n\r\n';
var longHead = 'GET /3 HTTP/1.1\r\nX: ' + new Array(100 * 1024).join('a') + '\r\n\r\n';

// The bodies of the 200 responses in the order they arrived, and what came after them.
function parse(text) {
  var bodies = [];
  var rest = text.replace(/HTTP\/1\.1 200 OK\r\n[^]*?\r\n\r\n\w+\r\n(\w+)\r\n0\r\n\r\n/g,
                          function(all, body) {
    bodies.push(body);
    return '';
  });
  return { bodies: bodies, rest: rest };
}

// [what, chunks, answer later, bodies, what follows them]
var cases = [
  ['garbage after two requests', [two + 'BREW /pot HTTP/1.1\r\n\r\n'], false, ['1', '2'], badRequest],
  ['the same, answered later', [two + '\x00\x01'], true, ['1', '2'], badRequest],
  ['garbage in a later packet', [two, 'GET / HTTP/1.1\r\nBad Header\r\n\r\n'], true, ['1', '2'],
   badRequest],
  ['garbage alone', ['\r\nxyz\r\n\r\n'], false, [], badRequest],
  ['an oversized head', [two + longHead], true, ['1', '2'], tooLarge],
  ['a malformed chunked body', ['GET /1 HTTP/1.1\r\n\r\n' +
    'POST /cut HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\nzz\r\n'], true, ['1'],
   badRequest],
];

cases.forEach(function(c) {
  step(function() {
    var aborted = 0;
    var server = http.createServer(function(req, res) {
      req.on('aborted', function() { aborted++; });
      req.resume();
      // The cut request's handler answers on its body's end, which never comes.
      req.on('end', function() {
        var answer = function() { res.end(req.url.slice(1)); };
        if (c[2]) setTimeout(answer, 10); else answer();
      });
    });
    wire.listen(server, function(port) {
      wire.exchange(port, c[1], function(text) {
        var got = parse(text);
        common.deepEqual(got.bodies, c[3], c[0]);
        common.equal(got.rest, c[4], c[0]);
        common.equal(aborted, /cut/.test(c[1].join('')) ? 1 : 0, c[0] + ': aborted');
        server.close(next);
      });
    });
  });
});

// A 'clientError' listener gets the error once the earlier responses are written, and may
// answer itself.
step(function() {
  var finished = [];
  var server = http.createServer(function(req, res) {
    res.on('finish', function() { finished.push(req.url); });
    setTimeout(function() { res.end(req.url.slice(1)); }, 10);
  });
  server.removeAllListeners('clientError');
  server.on('clientError', common.mustCall(function(err, socket) {
    common.equal(err.code, 'HPE_INVALID_METHOD');
    common.deepEqual(finished, ['/1', '/2']);
    socket.end('own answer');
  }));
  wire.listen(server, function(port) {
    wire.exchange(port, [two + 'BREW /pot HTTP/1.1\r\n\r\n'], function(text) {
      var got = parse(text);
      common.deepEqual(got.bodies, ['1', '2']);
      common.equal(got.rest, 'own answer');
      server.close(next);
    });
  });
});

// An answer already begun for the request that the error cuts: it is not followed by a 400,
// which would run into it; the connection closes after what was written.
step(function() {
  var server = http.createServer(function(req, res) {
    res.writeHead(200, { 'Content-Type': 'text/plain' });
    res.write('partial');
  });
  wire.listen(server, function(port) {
    wire.exchange(port, ['POST /cut HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n',
                         '3\r\nabc\r\nzz\r\n'], function(text) {
      common.ok(/^HTTP\/1\.1 200 OK\r\n[^]*\r\n\r\n7\r\npartial\r\n$/.test(text), text);
      server.close(next);
    });
  });
});

// Input that ends inside a request: the earlier request is still answered, then 400.
step(function() {
  var server = http.createServer(function(req, res) {
    setTimeout(function() { res.end(req.url.slice(1)); }, 10);
  });
  wire.listen(server, function(port) {
    var text = '';
    var socket = net.connect(port, '127.0.0.1', function() {
      socket.end('GET /1 HTTP/1.1\r\n\r\nPOST /2 HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc');
    });
    socket.setEncoding('binary');
    socket.on('data', function(d) { text += d; });
    socket.on('close', function() {
      var got = parse(text);
      common.deepEqual(got.bodies, ['1']);
      common.equal(got.rest, badRequest);
      server.close(next);
    });
  });
});

next();
