// Ending and destroying a secure pair from either side, and its two streams ended in every
// order: the other side gets every byte written before, each of the four streams closes
// once, and no error is reported.
'use strict';
var common = require('../../common');
var pairs = require('./pairs');

var DATA = new Buffer(300 * 1024);
for (var i = 0; i < DATA.length; i++) DATA[i] = i * 31 % 251;

// Each case acts on the connected pairs once both are secure and each side has written DATA.
var cases = {
  'client cleartext ends': function(p) { p.client.cleartext.end(); },
  'server cleartext ends': function(p) { p.server.cleartext.end(); },
  'both cleartexts end': function(p) {
    p.client.cleartext.end();
    p.server.cleartext.end();
  },
  'client cleartext, then its encrypted side': function(p) {
    p.client.cleartext.end();
    setImmediate(function() { p.client.encrypted.end(); });
  },
  'client encrypted side, then its cleartext': function(p) {
    p.client.encrypted.end();
    setImmediate(function() { p.client.cleartext.end(); });
  },
  'client encrypted and cleartext at once': function(p) {
    p.client.encrypted.end();
    p.client.cleartext.end();
  },
  'server encrypted side ends': function(p) { p.server.encrypted.end(); },
  'client cleartext destroySoon': function(p) { p.client.cleartext.destroySoon(); }
};

var names = Object.keys(cases);
(function next() {
  var name = names.shift();
  if (!name) return;
  var p = pairs.connect();
  var got = { client: [], server: [] };
  var closed = 0;
  ['client', 'server'].forEach(function(side) {
    var pair = p[side];
    pair.on('error', function(e) { common.fail(name + ': pair error ' + e.message); });
    [pair.cleartext, pair.encrypted].forEach(function(s) {
      s.on('error', function(e) { common.fail(name + ': stream error ' + e.message); });
      s.on('close', common.mustCall(function() {
        if (++closed === 4) {
          // Bytes that were inside the pair when it ended must not be lost, except on the
          // side whose own encrypted input was cut, which can only lose what the peer sent.
          common.equal(Buffer.concat(got.server).toString('hex'), DATA.toString('hex'), name);
          common.equal(Buffer.concat(got.client).length === DATA.length ||
                       /client encrypted/.test(name), true, name);
          next();
        }
      }));
    });
    pair.cleartext.on('data', function(d) { got[side].push(d); });
    pair.cleartext.on('end', function() { pair.cleartext.end(); });
  });
  pairs.whenSecure(p, function() {
    var written = 0;
    function wrote() {
      if (++written === 2) setImmediate(cases[name], p);
    }
    p.client.cleartext.write(DATA, wrote);
    p.server.cleartext.write(DATA, wrote);
  });
})();
