// Secure pairs given bad input: bytes that are not TLS before and after the handshake, a
// peer that goes away during the handshake or in the middle of a record, writes after
// destroy, and wrong arguments to the native connection. Each ends in the error described
// and closed streams.
'use strict';
var common = require('../../common');
var crypto = require('crypto');
var pairs = require('./pairs');
var tls = require('tls');

var Connection = process.binding('crypto').Connection;

// Calls cb once all four streams of the two pairs closed.
function whenClosed(p, cb) {
  var left = 4;
  [p.client, p.server].forEach(function(pair) {
    [pair.cleartext, pair.encrypted].forEach(function(s) {
      s.once('close', function() {
        if (--left === 0) cb();
      });
    });
  });
}

var steps = [];
function next() {
  var step = steps.shift();
  if (step) step();
}

// Not TLS at all, to either side before the handshake.
[['server', 'GET / HTTP/1.1\r\nHost: x\r\n\r\n'],
 ['client', 'HTTP/1.1 400 Bad Request\r\n\r\n']].forEach(function(c) {
  steps.push(function garbageBeforeHandshake() {
    var p = pairs.connect({ unlinked: true });
    var pair = p[c[0]];
    pair.on('secure', common.fail);
    pair.on('error', common.mustCall(function(err) {
      common.ok(/SSL routines|wrong version|packet length|record/.test(err.message),
                c[0] + ': ' + err.message);
      common.equal(pair.ssl, null);
    }));
    pair.encrypted.on('close', common.mustCall(next));
    setImmediate(function() { pair.encrypted.write(c[1]); });
  });
});

// The client goes away after half of its hello.
steps.push(function hangUpDuringHandshake() {
  var p = pairs.connect({ unlinked: true });
  p.client.encrypted.once('data', function(hello) {
    p.server.encrypted.write(hello.slice(0, hello.length >> 1));
    p.server.encrypted.end();
  });
  p.server.on('error', common.mustCall(function(err) {
    common.equal(err.message, 'socket hang up');
    common.equal(err.code, 'ECONNRESET');
  }));
  p.server.cleartext.on('close', common.mustCall(next));
});

// After the handshake: random bytes where records belong end the connection with an error.
steps.push(function garbageAfterHandshake() {
  var p = pairs.connect();
  pairs.whenSecure(p, function() {
    p.server.encrypted.unpipe(p.client.encrypted);
    p.client.encrypted.write(Buffer.concat([new Buffer([23, 3, 3, 0, 64]),
                                            crypto.pseudoRandomBytes(64)]));
  });
  p.client.cleartext.on('error', common.mustCall(function(err) {
    common.ok(/SSL routines/.test(err.message), err.message);
  }));
  p.client.cleartext.on('close', common.mustCall(function() {
    common.equal(p.client.ssl, null);
    next();
  }));
});

// After the handshake the peer's bytes stop in the middle of a record: an error, not an
// end that passes for a complete stream.
steps.push(function endInsideRecord() {
  var p = pairs.connect();
  var got = [];
  pairs.whenSecure(p, function() {
    p.server.encrypted.unpipe(p.client.encrypted);
    p.server.encrypted.once('data', function(record) {
      p.client.encrypted.write(record.slice(0, record.length - 10));
      p.client.encrypted.end();
    });
    p.server.encrypted.resume();
    p.server.cleartext.write(new Buffer(1000));
  });
  p.client.cleartext.on('data', function(d) { got.push(d); });
  p.client.cleartext.on('end', common.fail);
  p.client.cleartext.on('error', common.mustCall(function(err) {
    common.equal(err.code, 'ECONNRESET');
    common.equal(Buffer.concat(got).length, 0);
  }));
  p.client.cleartext.on('close', common.mustCall(next));
});

// Cleartext written after destroy is refused; encrypted bytes are dropped.
steps.push(function writeAfterDestroy() {
  var p = pairs.connect();
  pairs.whenSecure(p, function() {
    p.client.destroy();
    p.client.cleartext.on('error', common.mustCall(function(err) {
      common.equal(err.message, 'This socket is closed.');
    }));
    p.client.cleartext.write('lost', common.mustCall(function(err) {
      common.equal(err.message, 'This socket is closed.');
    }));
    p.client.encrypted.write(new Buffer(10), common.mustCall(function(err) {
      common.ok(!err);
    }));
  });
  whenClosed(p, next);
});

// The native connection checks what script passes.
steps.push(function connectionArguments() {
  common.throws(function() { new Connection(); },
                /^First argument must be a tls module SecureContext$/, Error);
  common.throws(function() { new Connection({}, true); },
                /^First argument must be a tls module SecureContext$/, Error);
  var conn = new Connection(tls.createSecureContext().context, false, 'localhost');
  var buf = new Buffer(10);
  ['encIn', 'clearOut', 'clearIn', 'encOut'].forEach(function(method) {
    [[[buf, 0], TypeError, /^Takes 3 parameters$/],
     [['abc', 0, 1], TypeError, /Buffer/],
     [[buf, -1, 1], TypeError, /unsigned/],
     [[buf, 5, 6], Error, /^off \+ len > buffer\.length$/],
     [[buf, 11, 0], Error, /^off \+ len > buffer\.length$/]].forEach(function(c) {
      common.throws(function() { conn[method].apply(conn, c[0]); }, c[2], c[1]);
    });
  });
  common.equal(conn.start(), 0);
  common.ok(conn.encPending() > 0, 'the client hello waits');
  conn.close();
  common.throws(function() { conn.clearIn(buf, 0, 1); }, /^Connection is closed$/, Error);
  common.equal(conn.encPending(), 0);
  next();
});

next();
