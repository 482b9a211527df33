// Response heads rendered one after another: lines and status lines kept from earlier
// responses must never stand in for different values, and what a header says about the
// message (close, chunked) holds every time it is sent.
'use strict';
var common = require('../../common');
var http = require('http');
var wire = require('./wire');

var request = { method: 'GET', httpVersionMajor: 1, httpVersionMinor: 1, headers: {} };

function render(status, reason, headers) {
  var res = new http.ServerResponse(request);
  if (reason === undefined) res.writeHead(status, headers);
  else res.writeHead(status, reason, headers);
  return res;
}

function head(res) {
  return wire.normalize(res._header);
}

var long = new Array(301).join('a');
var changing = { n: 0, toString: function() { return 'v' + ++this.n; } };

// Each case runs twice in a row and once more after all the others.
var cases = [
  { status: 200, headers: { 'X-Value': 'a' },
    head: 'HTTP/1.1 200 OK\r\nX-Value: a\r\nDate: X\r\nConnection: keep-alive\r\n' +
          'Transfer-Encoding: chunked\r\n\r\n' },
  { status: 200, headers: { 'X-Value': 'b', 'Content-Length': 3 },
    head: 'HTTP/1.1 200 OK\r\nX-Value: b\r\nContent-Length: 3\r\nDate: X\r\n' +
          'Connection: keep-alive\r\n\r\n' },
  { status: 200, headers: { 'Content-Length': '3' },
    head: 'HTTP/1.1 200 OK\r\nContent-Length: 3\r\nDate: X\r\nConnection: keep-alive\r\n\r\n' },
  { status: 200, headers: { 'X-Value': undefined, 'X-Other': null, 'Content-Length': NaN },
    head: 'HTTP/1.1 200 OK\r\nX-Value: undefined\r\nX-Other: null\r\nContent-Length: NaN\r\n' +
          'Date: X\r\nConnection: keep-alive\r\n\r\n' },
  // A value that needs cleaning still closes the connection when it says so.
  { status: 200, headers: { 'Connection': 'clo\r\n se', 'Content-Length': 0 },
    head: 'HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\nDate: X\r\n\r\n',
    last: true },
  { status: 200, headers: { 'Connection': 'keep-alive', 'Content-Length': 0 },
    head: 'HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Length: 0\r\nDate: X\r\n\r\n',
    last: false },
  { status: 200, headers: { 'Transfer-Encoding': 'chunked' },
    head: 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nDate: X\r\n' +
          'Connection: keep-alive\r\n\r\n', chunked: true },
  { status: 200, headers: { 'Transfer-Encoding': 'gzip' },
    head: 'HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nDate: X\r\n' +
          'Connection: keep-alive\r\n\r\n', chunked: false },
  { status: 200, headers: { 'Set-Cookie': ['a=1', 'b=2'], 'Content-Length': 0 },
    head: 'HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\nContent-Length: 0\r\n' +
          'Date: X\r\nConnection: keep-alive\r\n\r\n' },
  { status: 404, headers: { 'Content-Length': 0 },
    head: 'HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nDate: X\r\nConnection: keep-alive\r\n\r\n' },
  { status: 404, reason: 'Gone Fishing', headers: { 'Content-Length': 0 },
    head: 'HTTP/1.1 404 Gone Fishing\r\nContent-Length: 0\r\nDate: X\r\n' +
          'Connection: keep-alive\r\n\r\n' },
  { status: 404, reason: 'Bad\r\n Line', headers: { 'Content-Length': 0 },
    head: 'HTTP/1.1 404 BadLine\r\nContent-Length: 0\r\nDate: X\r\nConnection: keep-alive\r\n\r\n' },
  // Inherited names are not headers.
  { status: 200, headers: Object.create({ 'X-Inherited': 'i' }, { 'Content-Length': {
      value: 0, enumerable: true } }),
    head: 'HTTP/1.1 200 OK\r\nContent-Length: 0\r\nDate: X\r\nConnection: keep-alive\r\n\r\n' },
  { status: 200, headers: { 'X-Long': long, 'Content-Length': 0 },
    head: 'HTTP/1.1 200 OK\r\nX-Long: ' + long + '\r\nContent-Length: 0\r\nDate: X\r\n' +
          'Connection: keep-alive\r\n\r\n' },
  { status: 200, headers: { 'X-Long': long + 'b', 'Content-Length': 0 },
    head: 'HTTP/1.1 200 OK\r\nX-Long: ' + long + 'b\r\nContent-Length: 0\r\nDate: X\r\n' +
          'Connection: keep-alive\r\n\r\n' },
  { status: 200, headers: [['X-Pair', 'p'], ['Content-Length', 1]],
    head: 'HTTP/1.1 200 OK\r\nX-Pair: p\r\nContent-Length: 1\r\nDate: X\r\nConnection: keep-alive\r\n\r\n' },
];

function check(c) {
  var res = render(c.status, c.reason, c.headers);
  common.equal(head(res), c.head, JSON.stringify(c.headers));
  if (c.last !== undefined) common.equal(res._last, c.last, c.head);
  if (c.chunked !== undefined) common.equal(res.chunkedEncoding, c.chunked, c.head);
}

cases.forEach(function(c) {
  check(c);
  check(c);
});
cases.forEach(check);

// An object value renders afresh each time.
common.equal(head(render(200, undefined, { 'X-Value': changing, 'Content-Length': 0 })),
             'HTTP/1.1 200 OK\r\nX-Value: v1\r\nContent-Length: 0\r\nDate: X\r\n' +
             'Connection: keep-alive\r\n\r\n');
common.equal(head(render(200, undefined, { 'X-Value': changing, 'Content-Length': 0 })),
             'HTTP/1.1 200 OK\r\nX-Value: v2\r\nContent-Length: 0\r\nDate: X\r\n' +
             'Connection: keep-alive\r\n\r\n');

// A bad name or value is refused every time, also after good ones of the same name.
[1, 2].forEach(function() {
  common.throws(function() { render(200, undefined, { 'Bad Name': 'x' }); },
                'Header name must be a valid HTTP token ["Bad Name"]', TypeError);
  common.throws(function() { render(200, undefined, { 'X-Value': 'wide \u0100' }); },
                'Invalid character in header content ["X-Value"]', TypeError);
  common.throws(function() { render(200, 'wide \u0100', {}); },
                'Invalid character in header content ["statusMessage"]', TypeError);
});

// The Date line is the current date in the one format.
var date = /\r\nDate: ([^\r]*)\r\n/.exec(render(200, undefined, {})._header)[1];
common.ok(/^[A-Z][a-z]{2}, \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT$/.test(date), date);
common.ok(Math.abs(Date.parse(date) - Date.now()) < 2000, date);

// Headers set one by one: names are refused or found by any case, every time.
[1, 2].forEach(function() {
  var res = new http.ServerResponse(request);
  common.throws(function() { res.setHeader('Bad Name', 'x'); },
                'Header name must be a valid HTTP token ["Bad Name"]', TypeError);
  common.throws(function() { res.setHeader('X-List', ['ok', 'wide \u0100']); },
                'Invalid character in header content ["X-List"]', TypeError);
  res.setHeader('X-Case', 'one');
  res.setHeader('x-CASE', 'two');
  common.equal(res.getHeader('X-CASE'), 'two');
  res.setHeader('Content-Length', 0);
  res.removeHeader('CONTENT-length');
  common.equal(res.getHeader('content-length'), undefined);
  res.writeHead(200);
  common.equal(head(res), 'HTTP/1.1 200 OK\r\nX-Case: two\r\nDate: X\r\nConnection: keep-alive\r\n' +
                          'Transfer-Encoding: chunked\r\n\r\n');
});
