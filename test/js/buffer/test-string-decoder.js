// Characters split across chunks come out whole, and only once.
var common = require('../../common');
var StringDecoder = require('string_decoder').StringDecoder;

// Feeds `bytes` in chunks split at `cuts` and returns what each write gave, then end().
function decode(encoding, bytes, cuts) {
  var decoder = new StringDecoder(encoding);
  var out = [], start = 0;
  cuts.concat([bytes.length]).forEach(function(cut) {
    out.push(decoder.write(bytes.slice(start, cut)));
    start = cut;
  });
  out.push(decoder.end());
  return out;
}

var euro = new Buffer('\u20ac');
common.deepEqual(decode('utf8', euro, [1, 2]), ['', '', '\u20ac', '']);

var pair = new Buffer('\ud83d\ude00', 'utf16le');
common.deepEqual(decode('utf16le', pair, [1, 2, 3]), ['', '', '', '\ud83d\ude00', '']);
common.deepEqual(decode('ucs2', pair, [2]), ['', '\ud83d\ude00', '']);

// A high surrogate at the end of a longer chunk: the text before it is emitted once.
var text = new Buffer('ab\ud83d\ude00c', 'utf16le');
common.deepEqual(decode('utf16le', text, [6]), ['ab', '\ud83d\ude00c', '']);
common.deepEqual(decode('utf16le', text, [7]), ['ab', '\ud83d\ude00c', '']);
common.deepEqual(decode('utf16le', text, [5]), ['ab', '\ud83d\ude00c', '']);
common.deepEqual(decode('utf-16le', text, [3, 6, 9]), ['a', 'b', '\ud83d\ude00', 'c', '']);

// High surrogates without partners, one after another across chunks: each comes out once,
// none is held for good.
var lone = new Buffer('x\ud800\ud801\ud802y\ud803', 'utf16le');
for (var cut = 0; cut <= lone.length; cut++) {
  common.equal(decode('utf16le', lone, [cut]).join(''), lone.toString('utf16le'), 'cut at ' + cut);
  common.equal(decode('utf16le', lone, [cut, cut + 1]).join(''), lone.toString('utf16le'));
}

// Every cut of mixed text gives the text back.
var mixed = 'a\u00e9\u20ac\ud83d\ude00z';
['utf8', 'utf16le', 'base64'].forEach(function(enc) {
  var bytes = new Buffer(mixed, enc === 'base64' ? 'utf8' : enc);
  var expected = enc === 'base64' ? bytes.toString('base64') : mixed;
  for (var i = 0; i <= bytes.length; i++) {
    for (var j = i; j <= bytes.length; j++) {
      common.equal(decode(enc, bytes, [i, j]).join(''), expected, enc + ' cut at ' + i + ',' + j);
    }
  }
});

// Pending bytes at the end are decoded as they are.
common.deepEqual(decode('utf8', new Buffer([0xe2, 0x82]), []), ['', '\ufffd']);
common.deepEqual(decode('utf16le', new Buffer([0x61]), []), ['', '']);
common.deepEqual(decode('base64', new Buffer('ab'), []), ['', 'YWI=']);
var d = new StringDecoder('utf8');
common.equal(d.write(new Buffer([0xe2])), '');
common.equal(d.end(new Buffer([0x82, 0xac])), '\u20ac');

// Other encodings pass through; unknown ones are refused.
common.equal(new StringDecoder('hex').write(new Buffer([1, 255])), '01ff');
common.equal(new StringDecoder('Binary').write(new Buffer([0xe9])), '\u00e9');
common.equal(new StringDecoder().encoding, 'utf8');
common.equal(new StringDecoder('UTF-16LE').encoding, 'utf16le');
common.throws(function() { new StringDecoder('nope'); }, 'Unknown encoding: nope', Error);

// The newer names: base64url keeps groups across writes like base64; latin1 maps bytes.
var url = new StringDecoder('base64url');
var bytes = new Buffer([0xfb, 0xff, 0xbf, 0x01]);
var pieces = url.write(bytes.slice(0, 1)) + url.write(bytes.slice(1, 2)) +
             url.write(bytes.slice(2)) + url.end();
common.equal(pieces, bytes.toString('base64url'));
common.equal(pieces, '-_-_AQ');
var latin = new StringDecoder('latin1');
common.equal(latin.write(new Buffer([0xe9, 0x41])) + latin.end(), '\u00e9A');
