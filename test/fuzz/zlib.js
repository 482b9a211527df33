// The decompressors on any bytes (inflate, gunzip, raw inflate, unzip, in chunks of a size the
// input chooses): each gives its output or an Error with a zlib code, never a crash; and what
// each compressor makes of the bytes decompresses to them again.
'use strict';
var fuzz = require('./driver');
var check = fuzz.check;
var zlib = require('zlib');

var decompressors = [zlib.inflateSync, zlib.gunzipSync, zlib.inflateRawSync, zlib.unzipSync];
var pairs = [[zlib.deflateSync, zlib.inflateSync], [zlib.gzipSync, zlib.gunzipSync],
             [zlib.deflateRawSync, zlib.inflateRawSync], [zlib.gzipSync, zlib.unzipSync]];

fuzz(function(data) {
  if (data.length === 0) return;
  var which = data[0] & 3;
  var options = { chunkSize: zlib.Z_MIN_CHUNK * (1 + (data[0] >> 2)) };
  var input = data.slice(1);
  try {
    check(Buffer.isBuffer(decompressors[which](input, options)), 'output');
  } catch (e) {
    check(e instanceof Error && /^Z_/.test(e.code), 'error ' + e + ' code ' + e.code);
  }
  var pair = pairs[which];
  check(pair[1](pair[0](input, options), options).equals(input), 'round trip ' + which);
});
