// A small input that inflates to a lot (32 MiB of zeros from 32 KiB): the output waits for
// the reader instead of filling memory, both for a paused reader and through a slow pipe,
// and all of it arrives once read.
'use strict';

var common = require('../../common');
var zlib = require('zlib');
var Writable = require('stream').Writable;

var size = 32 << 20;
var bomb = zlib.deflateSync(new Buffer(size).fill(0));
common.ok(bomb.length < 64 * 1024, 'bomb of ' + bomb.length + ' bytes');

// What the readable side may hold: its mark plus the output of the step that crossed it,
// a few chunks.
function checkHeld(stream, when) {
  var rs = stream._readableState;
  common.ok(rs.length <= rs.highWaterMark + 8 * zlib.Z_DEFAULT_CHUNK,
            when + ': ' + rs.length + ' bytes held');
}

function checkZeros(chunk) {
  for (var i = 0; i < chunk.length; i += 4093)
    if (chunk[i] !== 0) common.fail('byte ' + i + ' is ' + chunk[i]);
}

// Paused: nothing reads for a while, then a little at a time, then everything.
var paused = zlib.createInflate();
paused.write(bomb);
paused.end();
setTimeout(function() {
  checkHeld(paused, 'paused');
  var rounds = 0, total = 0;
  (function readSome() {
    var chunk = paused.read(4096);
    if (chunk) total += chunk.length;
    checkHeld(paused, 'slow read ' + rounds);
    if (++rounds < 20) return setTimeout(readSome, 2);
    paused.on('data', function(c) {
      checkZeros(c);
      total += c.length;
    });
    paused.on('end', common.mustCall(function() {
      common.equal(total, size);
    }));
  })();
}, 50);

// Piped into a writer that completes each write on a later turn of the loop.
var piped = zlib.createGunzip();
var received = 0;
var slow = new Writable({ highWaterMark: 16384 });
slow._write = function(chunk, encoding, cb) {
  checkHeld(piped, 'piped at ' + received);
  received += chunk.length;
  setImmediate(cb);
};
slow.on('finish', common.mustCall(function() {
  common.equal(received, size);
}));
piped.pipe(slow);
piped.end(zlib.gzipSync(new Buffer(size).fill(0)));

// Closed while its output waits: reading what is there runs nothing more.
var closed = zlib.createInflate();
closed.write(bomb);
setTimeout(function() {
  closed.close();
  closed.on('close', common.mustCall(function() {
    while (closed.read() !== null);
    checkHeld(closed, 'after close');
  }));
}, 20);
