// The module's tables and the message methods' errors and state.
'use strict';
var common = require('../../common');
var http = require('http');
var wire = require('./wire');

// Tables.
common.equal(Object.keys(http.STATUS_CODES).length, 57);
common.equal(http.STATUS_CODES[302], 'Moved Temporarily');
common.equal(http.STATUS_CODES[306], undefined);
common.equal(http.STATUS_CODES[418], 'I\'m a teapot');
common.deepEqual(http.METHODS, http.METHODS.slice().sort());
['GET', 'M-SEARCH', 'PATCH', 'PURGE', 'MKCALENDAR', 'LINK', 'UNLINK', 'ACL'].forEach(function(m) {
  common.ok(http.METHODS.indexOf(m) !== -1, m);
});
common.equal(require('_http_common').methods.length, http.METHODS.length);
common.equal(require('_http_server').STATUS_CODES, http.STATUS_CODES);
common.ok(http.Server(function() {}) instanceof http.Server);
common.equal(http.createServer().timeout, 120000);
common.equal(http.createServer().httpAllowHalfOpen, false);

// Header bookkeeping on a message with no socket yet.
(function() {
  var msg = new http.OutgoingMessage();
  common.throws(function() { msg.setHeader(1, 'v'); }, '"name" should be a string', TypeError);
  common.throws(function() { msg.setHeader('a'); }, '"name" and "value" are required for setHeader().');
  common.throws(function() { msg.getHeader(); }, '`name` is required for getHeader().');
  common.throws(function() { msg.removeHeader(); }, '`name` is required for removeHeader().');
  common.equal(msg.getHeader('x'), undefined);
  msg.setHeader('X-Mixed', 'one');
  msg.setHeader('x-mixed', 'two');
  msg.setHeader('Set-Cookie', ['a', 'b']);
  common.equal(msg.getHeader('X-MIXED'), 'two');
  common.deepEqual(msg._renderHeaders(), { 'X-Mixed': 'two', 'Set-Cookie': ['a', 'b'] });
  msg.removeHeader('set-cookie');
  common.deepEqual(msg._renderHeaders(), { 'X-Mixed': 'two' });
  // Removing an automatic header, then setting it again, cancels the removal.
  msg.removeHeader('Content-Length');
  common.equal(msg._removedHeader['content-length'], true);
  msg.setHeader('Content-Length', 3);
  common.equal(msg._removedHeader['content-length'], false);
  msg.sendDate = true;
  msg.removeHeader('date');
  common.equal(msg.sendDate, false);
  common.equal(msg.headersSent, false);
  common.deepEqual(new http.OutgoingMessage()._renderHeaders(), {});
})();

var server = http.createServer(function(req, res) {
  handlers.shift()(req, res);
});
var handlers = [];

wire.listen(server, function(port) {
  // Once the head is rendered: the after-send errors, the head text, 'finish' and the end
  // callback, write after end.
  handlers.push(function(req, res) {
    res.setHeader('X-A', 'a');
    res.writeHead(200, { 'Content-Length': 4 });
    common.equal(res.headersSent, true);
    common.equal(res._header.replace(/Date: [^\r]*/, 'Date: X'),
                 'HTTP/1.1 200 OK\r\nX-A: a\r\nContent-Length: 4\r\nDate: X\r\nConnection: close\r\n\r\n');
    common.throws(function() { res.setHeader('X-B', 'b'); }, 'Can\'t set headers after they are sent.');
    common.throws(function() { res.removeHeader('X-A'); }, 'Can\'t remove headers after they are sent.');
    common.throws(function() { res._renderHeaders(); },
                  'Can\'t render headers after they are sent to the client.');
    common.throws(function() { res.write(5); }, 'first argument must be a string or Buffer', TypeError);
    common.throws(function() { res.end({}); }, 'first argument must be a string or Buffer', TypeError);
    common.equal(res.write(''), true);
    var finished = false;
    res.on('finish', function() { finished = true; });
    res.end('done', common.mustCall(function() {
      common.ok(finished);
      common.equal(res.end(), false);
      writeAfterEnd(res);
    }));
  });
  wire.exchange(port, ['GET / HTTP/1.1\r\nConnection: close\r\n\r\n'], function(text) {
    common.ok(/\r\n\r\ndone$/.test(text), text);
    flush(port);
  });
});

// flushHeaders sends the head before any body; the response's idle timeout.
function flush(port) {
  var res;
  handlers.push(function(req, r) {
    res = r;
    res.flushHeaders();
    common.ok(res.headersSent);
    res.setTimeout(20, common.mustCall(function() {
      res.end('after the head');
    }));
  });
  var socket = wire.exchange(port, ['GET / HTTP/1.1\r\nConnection: close\r\n\r\n'], function(text) {
    common.ok(/\r\n\r\ne\r\nafter the head\r\n0\r\n\r\n$/.test(text), text);
    lateRequestWrites(port);
  });
  socket.once('data', function(d) {
    common.ok(/^HTTP\/1.1 200 OK\r\n[^]*\r\n\r\n$/.test(d), d);
  });
}

// A client request written to after its end.
function lateRequestWrites(port) {
  handlers.push(function(req, res) {
    res.end('ok');
  });
  var req = http.request({ port: port, path: '/' }, common.mustCall(function(res) {
    res.resume();
    res.on('end', function() { server.close(); });
  }));
  req.end();
  writeAfterEnd(req);
}

// Writes after end with the callback in either place: one 'error' each, and each callback
// gets the same error, on a later tick.
function writeAfterEnd(msg) {
  var sameTick = true;
  msg.on('error', common.mustCall(function(err) {
    common.equal(err.message, 'write after end');
  }, 2));
  function late(err) {
    common.equal(err && err.message, 'write after end');
    common.ok(!sameTick, 'called on a later tick');
  }
  common.equal(msg.write('late', common.mustCall(late)), true);
  common.equal(msg.write('late', 'utf8', common.mustCall(late)), true);
  sameTick = false;
}
