// Every format, at several levels and strategies, through the streams (with flushes between
// writes) and the one-shot functions; output of many chunks; the constants.
'use strict';

var common = require('../../common');
var zlib = require('zlib');

// Text with repeats and some noise, so that levels and strategies give different bytes.
function sample(size) {
  var words = ['alpha ', 'beta ', 'gamma ', 'delta\n', 'epsilon ', '2027-01-04 '];
  var parts = [], seed = 7, length = 0;
  while (length < size) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    var w = words[seed % words.length] + (seed % 13 === 0 ? String(seed) : '');
    parts.push(w);
    length += w.length;
  }
  return new Buffer(parts.join('').slice(0, size));
}

var pairs = [
  ['Deflate', 'Inflate'], ['Gzip', 'Gunzip'], ['DeflateRaw', 'InflateRaw'],
  ['Deflate', 'Unzip'], ['Gzip', 'Unzip']
];
var settings = [
  {}, { level: 1 }, { level: 9 }, { level: 0 }, { level: 6, strategy: zlib.Z_FILTERED },
  { strategy: zlib.Z_HUFFMAN_ONLY }, { strategy: zlib.Z_RLE }, { strategy: zlib.Z_FIXED },
  { windowBits: 9, memLevel: 1 }, { chunkSize: 64 }
];
var input = sample(100000);

// Sync one-shots: each pair reads back what it wrote, and the settings change the bytes.
pairs.forEach(function(pair) {
  var seen = {};
  settings.forEach(function(opts) {
    var packed = zlib[lower(pair[0]) + 'Sync'](input, opts);
    var back = zlib[lower(pair[1]) + 'Sync'](packed, opts);
    common.equal(back.toString(), input.toString(), pair + ' ' + JSON.stringify(opts));
    seen[packed.toString('base64')] = true;
  });
  common.ok(Object.keys(seen).length >= 8, pair + ': settings should change the output');
});

function lower(name) { return name[0].toLowerCase() + name.slice(1); }

// Headers of the three framings.
common.deepEqual([].slice.call(zlib.gzipSync('x').slice(0, 3)), [0x1f, 0x8b, 8]);
common.equal(zlib.deflateSync('x')[0], 0x78);
common.equal(zlib.inflateRawSync(zlib.deflateRawSync('x')).toString(), 'x');

// An empty input compresses to a valid empty stream.
pairs.forEach(function(pair) {
  var packed = zlib[lower(pair[0]) + 'Sync'](new Buffer(0));
  common.ok(packed.length > 0, pair[0] + ' of nothing has a frame');
  common.equal(zlib[lower(pair[1]) + 'Sync'](packed).length, 0);
});

// Streams: pieces written with a flush after each; every flush makes what was written so far
// readable; the joined output reads back.
pairs.forEach(function(pair) {
  var packer = zlib['create' + pair[0]]({ level: 5 });
  var pieces = [input.slice(0, 10), input.slice(10, 70000), input.slice(70000)];
  var packed = [];
  packer.on('data', function(c) { packed.push(c); });
  var index = 0;
  (function next() {
    if (index === pieces.length) return packer.end();
    var piece = pieces[index++];
    packer.write(piece);
    packer.flush(common.mustCall(function() {
      // Everything written so far can be inflated from the output so far.
      var sofar = Buffer.concat(packed);
      var unpacker = zlib['create' + pair[1]]();
      var got = [];
      unpacker.on('data', function(c) { got.push(c); });
      unpacker.write(sofar, function() {
        unpacker.flush(zlib.Z_SYNC_FLUSH, function() {
          var expected = Buffer.concat(pieces.slice(0, index)).toString();
          common.equal(Buffer.concat(got).toString(), expected, pair + ' after flush ' + index);
          next();
        });
      });
    }));
  })();
  packer.on('end', common.mustCall(function() {
    zlib[lower(pair[1])](Buffer.concat(packed), common.mustCall(function(err, back) {
      common.equal(err, null);
      common.equal(back.toString(), input.toString(), pair + ' stream');
    }));
  }));
});

// Many small writes made while a step runs go through together: each one's callback runs,
// a flush among them still covers everything written before it, and the output is whole.
(function() {
  var gzip = zlib.createGzip();
  var out = [];
  gzip.on('data', function(c) { out.push(c); });
  var written = [];
  for (var i = 0; i < 3000; i++) {
    var line = new Buffer('line ' + i + '\n');
    written.push(line);
    gzip.write(line, i % 1000 === 0 ? common.mustCall() : undefined);
    if (i === 1500) {
      var before = Buffer.concat(written).toString();
      gzip.flush(common.mustCall(function() {
        var sofar = zlib.createGunzip();
        var got = [];
        sofar.on('data', function(c) { got.push(c); });
        sofar.write(Buffer.concat(out), function() {
          sofar.flush(zlib.Z_SYNC_FLUSH, common.mustCall(function() {
            var text = Buffer.concat(got).toString();
            common.equal(text.slice(0, before.length), before, 'flushed among small writes');
          }));
        });
      }));
    }
  }
  gzip.end();
  gzip.on('end', common.mustCall(function() {
    common.equal(zlib.gunzipSync(Buffer.concat(out)).toString(), Buffer.concat(written).toString());
  }));
})();

// Large writes queued at once are not joined: one 1 MiB buffer written 64 times goes
// through in pieces of its own size, not as one copy of all of them.
(function() {
  var deflate = zlib.createDeflate({ level: 1 });
  var largest = 0;
  var transform = deflate._transform;
  deflate._transform = function(chunk, encoding, cb) {
    largest = Math.max(largest, chunk.length);
    return transform.call(this, chunk, encoding, cb);
  };
  var piece = new Buffer(1 << 20).fill(7);
  for (var i = 0; i < 64; i++) deflate.write(piece);
  var out = [];
  deflate.on('data', function(c) { out.push(c); });
  deflate.on('end', common.mustCall(function() {
    common.equal(largest, piece.length);
    common.equal(zlib.inflateSync(Buffer.concat(out)).length, 64 * piece.length);
  }));
  deflate.end();
})();

// Asynchronous one-shots, and output larger than one chunk arriving as several pieces.
zlib.gzip(input, common.mustCall(function(err, packed) {
  common.equal(err, null);
  common.deepEqual(packed, zlib.gzipSync(input));
  var gunzip = zlib.createGunzip();
  var pieces = 0, total = 0;
  gunzip.on('data', function(c) {
    common.ok(c.length <= zlib.Z_DEFAULT_CHUNK, 'a piece of ' + c.length);
    pieces++;
    total += c.length;
  });
  gunzip.on('end', common.mustCall(function() {
    common.equal(total, input.length);
    common.ok(pieces >= Math.ceil(input.length / zlib.Z_DEFAULT_CHUNK), 'pieces ' + pieces);
  }));
  gunzip.on('close', common.mustCall());
  gunzip.end(packed);
}));
var small = zlib.createInflate({ chunkSize: 64 });
var smallTotal = 0;
small.on('data', function(c) {
  common.ok(c.length <= 64, 'a piece of ' + c.length + ' with chunkSize 64');
  smallTotal += c.length;
});
small.on('end', common.mustCall(function() { common.equal(smallTotal, input.length); }));
small.end(zlib.deflateSync(input));
zlib.deflate('text', { level: 1 }, common.mustCall(function(err, packed) {
  common.equal(zlib.inflateSync(packed).toString(), 'text');
}));

// params: same values and no callback do nothing; a change applies to what follows.
var deflate = zlib.createDeflate({ level: 1 });
deflate.params(1, zlib.Z_DEFAULT_STRATEGY);
var out = [];
deflate.on('data', function(c) { out.push(c); });
deflate.write(input.slice(0, 50000));
deflate.params(0, zlib.Z_DEFAULT_STRATEGY, common.mustCall(function() {
  deflate.end(input.slice(50000));
}));
deflate.on('end', common.mustCall(function() {
  var packed = Buffer.concat(out);
  common.equal(zlib.inflateSync(packed).toString(), input.toString());
  // The second half was stored, so the output is at least that long.
  common.ok(packed.length > input.length - 50000, 'stored after params: ' + packed.length);
}));
deflate.params(1, zlib.Z_DEFAULT_STRATEGY, common.mustCall());  // same: next tick

// reset on a deflate stream starts a new stream (what came out before belongs to the old
// one); on a gzip stream it changes nothing.
var d = zlib.createDeflate();
var dout = [];
d.on('data', function(c) { dout.push(c); });
d.write('lost', function() {
  d.reset();
  dout = [];
  d.end('kept');
});
d.on('end', common.mustCall(function() {
  common.equal(zlib.inflateSync(Buffer.concat(dout)).toString(), 'kept');
}));
var g = zlib.createGzip();
var gout = [];
g.on('data', function(c) { gout.push(c); });
g.write('one ', function() {
  g.reset();
  g.end('two');
});
g.on('end', common.mustCall(function() {
  common.equal(zlib.gunzipSync(Buffer.concat(gout)).toString(), 'one two');
}));

// Classes work without new; constants and codes.
common.ok(zlib.Gzip() instanceof zlib.Gzip);
common.ok(zlib.createUnzip() instanceof require('stream').Transform);
common.equal(zlib.Z_DEFAULT_CHUNK, 16384);
common.equal(zlib.Z_MAX_CHUNK, Infinity);
common.equal(zlib.Z_DEFAULT_LEVEL, -1);
common.equal(zlib.Z_BLOCK, 5);
common.equal(zlib.codes.Z_NEED_DICT, 2);
common.equal(zlib.codes['-3'], 'Z_DATA_ERROR');
common.equal(zlib.ZLIB_VERSION, process.versions.zlib);
var version = zlib.ZLIB_VERSION.split('.').map(Number);
common.equal(zlib.ZLIB_VERNUM & 0xfff0, (version[0] << 12) | (version[1] << 8) | (version[2] << 4));
common.equal(zlib.Zlib, undefined);
common.equal(process.binding('zlib').UNZIP, 7);
