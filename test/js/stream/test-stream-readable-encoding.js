// Readable in string mode: setEncoding and the encoding option, strings pushed with or
// without the decoder's encoding, characters split across chunks, and wrap with a decoder.
var common = require('../../common');
var stream = require('stream');

function source(options) {
  var r = new stream.Readable(options);
  r._read = function() {};
  return r;
}

// A string in the decoder's encoding is queued as it is; in another encoding it becomes bytes
// and comes out through the decoder.
(function() {
  var r = source().setEncoding('utf8');
  r.push('abc', 'utf8');
  common.equal(r._readableState.buffer[0], 'abc');
  r.push('6465', 'hex');
  common.equal(r._readableState.buffer[1], 'de');
  r.push(new Buffer('f'));
  common.equal(r.read(), 'abcdef');
})();

// Reads count characters; a character split across chunks waits for its last byte.
(function() {
  var r = source({ encoding: 'utf8' });
  r.push(new Buffer([0x68, 0xc3]));
  r.push(new Buffer([0xa9, 0x6c, 0xe2, 0x82]));
  common.equal(r._readableState.length, 3);
  common.equal(r.read(2), 'h\u00e9');
  r.push(new Buffer([0xac]));
  common.equal(r.read(), 'l\u20ac');
})();

// The decoder's leftovers come out at the end.
(function() {
  var r = source();
  r.setEncoding('utf8');
  r.push(new Buffer([0x61, 0xe2]));
  r.push(null);
  common.equal(r.read(), 'a\ufffd');
})();

// Other encodings, from the option or setEncoding.
[['hex', new Buffer('ab'), '6162'], ['base64', new Buffer('abc'), 'YWJj'],
 ['ucs2', new Buffer([0x41, 0x00]), 'A']].forEach(function(c) {
  var r = source({ encoding: c[0] });
  common.equal(r._readableState.encoding, c[0]);
  r.push(c[1]);
  common.equal(r.read(), c[2], c[0]);
});

// wrap decodes the old stream's data once.
(function() {
  var old = new stream();
  old.pause = old.resume = function() {};
  var r = new stream.Readable({ encoding: 'hex' }).wrap(old);
  old.emit('data', new Buffer('ab'));
  old.emit('end');
  var out = '';
  r.on('data', function(d) { out += d; });
  r.on('end', common.mustCall(function() { common.equal(out, '6162'); }));
})();
