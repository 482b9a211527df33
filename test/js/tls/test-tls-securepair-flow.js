// Flow control inside a secure pair: while its encrypted output waits unread, a write of
// cleartext does not complete and no more cleartext goes into OpenSSL; once the output is
// read all of it arrives. A server pair whose server takes "resumeSession" holds the
// handshake until the listener's callback ran.
'use strict';
var common = require('../../common');
var EventEmitter = require('events').EventEmitter;
var pairs = require('./pairs');
var tls = require('tls');

var steps = [];
function next() {
  var step = steps.shift();
  if (step) step();
}

steps.push(function encryptedNotDrained() {
  var p = pairs.connect();
  var CHUNK = 16 * 1024;
  var COUNT = 13;  // 208 KiB
  pairs.whenSecure(p, function() {
    p.client.encrypted.unpipe(p.server.encrypted);
    var done = 0;
    for (var i = 0; i < COUNT; i++) {
      p.client.cleartext.write(new Buffer(CHUNK), function() { done++; });
    }
    setImmediate(function() {
      var held = p.client.ssl.encPending() + p.client.encrypted._readableState.length;
      common.ok(held > CHUNK && held < 2 * CHUNK, held + ' bytes of output held');
      common.equal(done, 0);
      var got = 0;
      p.server.cleartext.on('data', function(d) {
        got += d.length;
        if (got === CHUNK * COUNT) {
          common.equal(done, COUNT);
          p.client.cleartext.end();
        }
      });
      p.server.cleartext.on('end', function() { p.server.cleartext.end(); });
      p.client.encrypted.pipe(p.server.encrypted);
    });
  });
  p.client.cleartext.on('close', common.mustCall(next));
});

steps.push(function resumeSessionWaits() {
  var server = new EventEmitter();
  var answered = false;
  server.on('resumeSession', common.mustCall(function(id, cb) {
    common.ok(Buffer.isBuffer(id) && id.length > 0, 'a session id');
    setTimeout(function() {
      // Nothing beyond the ClientHello went into OpenSSL meanwhile.
      common.equal(serverPair.ssl.clearPending(), 0);
      common.equal(serverPair.ssl.isInitFinished(), false);
      answered = true;
      cb(null, null);
    }, 50);
  }));
  var p = pairs.connect({ unlinked: true });
  var certs = require('./peers').certs();
  var serverPair = tls.createSecurePair(
      tls.createSecureContext({ key: certs.server.key, cert: certs.server.cert }), true, false,
      false, { server: server });
  p.client.encrypted.pipe(serverPair.encrypted).pipe(p.client.encrypted);
  p.client.on('secure', common.mustCall(function() {
    common.ok(answered, 'secure only after the listener answered');
    p.client.cleartext.end();
  }));
  serverPair.cleartext.on('end', function() { serverPair.cleartext.end(); });
  p.client.cleartext.on('close', common.mustCall(next));
});

next();
