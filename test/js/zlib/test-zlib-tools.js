// The same bytes through the gzip command-line tool and through this module, both ways:
// single and concatenated members, members split across writes, padding, a truncated file,
// and preset dictionaries against the zlib library as Python drives it.
'use strict';

var common = require('../../common');
var zlib = require('zlib');
var spawnSync = require('child_process').spawnSync;

function run(file, args, input) {
  var r = spawnSync(file, args, { input: input, maxBuffer: 64 << 20 });
  if (r.error) throw r.error;
  return r;
}

// Buffers compared whole: deepEqual walks them index by index.
function same(actual, expected, label) {
  common.ok(Buffer.isBuffer(actual) && actual.equals(expected),
            (label || 'bytes') + ': ' + actual.length + ' bytes, expected ' + expected.length);
}

function tool(args, input) {
  var r = run('gzip', args, input);
  common.equal(r.status, 0, 'gzip ' + args.join(' ') + ': ' + r.stderr);
  return r.stdout;
}

var lines = [];
for (var i = 0; i < 20000; i++)
  lines.push('2027-01-04T22:' + (i % 60) + ' GET /item/' + (i * 7919 % 1000) + ' 200 ' + i + '\n');
var text = new Buffer(lines.join(''));
var other = new Buffer('a second member\n');

// Ours to the tool, at several levels.
[1, 6, 9].forEach(function(level) {
  same(tool(['-d', '-c'], zlib.gzipSync(text, { level: level })), text,
                   'gzip -d of level ' + level);
});

// The tool's to ours, in one piece and as a stream written in small pieces.
var packed = tool(['-c', '-6'], text);
same(zlib.gunzipSync(packed), text);
same(zlib.unzipSync(packed), text);

function gunzipInPieces(bytes, size, expected, label) {
  var gunzip = zlib.createGunzip();
  var got = [];
  gunzip.on('data', function(c) { got.push(c); });
  gunzip.on('end', common.mustCall(function() {
    same(Buffer.concat(got), expected, label);
  }));
  for (var at = 0; at < bytes.length; at += size) gunzip.write(bytes.slice(at, at + size));
  gunzip.end();
}
gunzipInPieces(packed, 1000, text, 'tool output in pieces');

// Concatenated members, as gzip -d reads them: the tool's through ours, ours through the tool,
// and a stream whose writes split the second member's header byte by byte.
var members = Buffer.concat([tool(['-c'], text), tool(['-c'], other), tool(['-c'], other)]);
var joined = Buffer.concat([text, other, other]);
same(zlib.gunzipSync(members), joined);
same(zlib.unzipSync(members), joined);
same(tool(['-d', '-c'], Buffer.concat([zlib.gzipSync(text), zlib.gzipSync(other)])),
                 Buffer.concat([text, other]));
var small = Buffer.concat([zlib.gzipSync('one '), zlib.gzipSync('two')]);
[1, 3, 20, 23].forEach(function(size) {
  gunzipInPieces(small, size, new Buffer('one two'), 'members in pieces of ' + size);
});
zlib.gunzip(members, common.mustCall(function(err, out) {
  common.equal(err, null);
  same(out, joined);
}));

// Zero padding after the last member is not data, for the tool and for us; nor is anything
// that does not start a member (the tool only warns).
var padded = Buffer.concat([zlib.gzipSync(other), new Buffer(100).fill(0)]);
same(tool(['-d', '-c'], padded), other);
same(zlib.gunzipSync(padded), other);
same(zlib.gunzipSync(Buffer.concat([zlib.gzipSync(other), new Buffer('junk\x1f')])),
                 other);

// A truncated file: the tool reports "unexpected end of file", and so do we, after giving
// what could be read.
var cut = packed.slice(0, packed.length >> 1);
var r = run('gzip', ['-d', '-c'], cut);
common.ok(r.status !== 0 && /unexpected end of file/.test(r.stderr), 'gzip -d of a cut file');
var e = common.throws(function() { zlib.gunzipSync(cut); }, 'unexpected end of file');
common.equal(e.code, 'Z_BUF_ERROR');
common.equal(e.errno, zlib.Z_BUF_ERROR);
var gunzip = zlib.createGunzip();
var partial = 0;
gunzip.on('data', function(c) { partial += c.length; });
gunzip.on('end', function() { common.fail('a cut stream must not end quietly'); });
gunzip.on('error', common.mustCall(function(err) {
  common.equal(err.message, 'unexpected end of file');
  common.equal(err.code, 'Z_BUF_ERROR');
  same(r.stdout.slice(0, partial), text.slice(0, partial));
  common.ok(partial > 0 && partial < text.length, 'partial output ' + partial);
}));
gunzip.end(cut);
// A sync flush of a stream cut short is no error: the caller asked for what is there.
var syncCut = zlib.createInflate();
syncCut.on('error', function(err) { common.fail('flush gave ' + err.message); });
syncCut.write(zlib.deflateSync(text).slice(0, 1000));
syncCut.flush(zlib.Z_SYNC_FLUSH, common.mustCall(function() {
  common.ok(syncCut._readableState.length > 0);
}));

// Dictionaries on both sides: the zlib library as Python drives it, and this module.
var dictionary = new Buffer(' GET /item/ 200 2027-01-04T22:');
var script =
    'import sys, zlib\n' +
    'mode, wbits, zdict = sys.argv[1], int(sys.argv[2]), sys.argv[3].encode()\n' +
    'data = sys.stdin.buffer.read()\n' +
    'if mode == "c":\n' +
    '    c = zlib.compressobj(6, zlib.DEFLATED, wbits, 8, 0, zdict)\n' +
    '    out = c.compress(data) + c.flush()\n' +
    'else:\n' +
    '    d = zlib.decompressobj(wbits, zdict)\n' +
    '    out = d.decompress(data) + d.flush()\n' +
    'sys.stdout.buffer.write(out)\n';
[['Deflate', 'Inflate', 15], ['DeflateRaw', 'InflateRaw', -15]].forEach(function(kind) {
  var opts = { dictionary: dictionary };
  var python = function(mode, input) {
    var r = run('python3', ['-c', script, mode, String(kind[2]), dictionary.toString()], input);
    common.equal(r.status, 0, 'python3: ' + r.stderr);
    return r.stdout;
  };
  var ours = zlib[lowerFirst(kind[0]) + 'Sync'](text, opts);
  same(python('d', ours), text, kind[0] + ' with a dictionary, read by the library');
  var theirs = python('c', text);
  same(ours, theirs, kind[0] + ': the same bytes as the library writes');
  same(zlib[lowerFirst(kind[1]) + 'Sync'](theirs, opts), text);
  common.ok(ours.length < zlib[lowerFirst(kind[0]) + 'Sync'](text).length, 'dictionary used');
});

function lowerFirst(name) { return name[0].toLowerCase() + name.slice(1); }
