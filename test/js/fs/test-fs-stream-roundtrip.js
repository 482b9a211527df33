// 256 MB through a write stream and back through a read stream, checked by checksum.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');

var total = 256 * 1024 * 1024;
var chunkSize = 1024 * 1024;
var file = scratch.file('big');

// Fletcher-style sums over 32-bit words: position-sensitive, and fast enough for 256 MB.
function Checksum() {
  this.a = 1;
  this.b = 0;
  this.bytes = 0;
}
Checksum.prototype.update = function(buf) {
  var words = new Int32Array(buf.buffer, buf.byteOffset, buf.length >> 2);
  var a = this.a, b = this.b;
  for (var i = 0; i < words.length; i++) {
    a = (a + words[i]) | 0;
    b = (b + a) | 0;
  }
  this.a = a;
  this.b = b;
  this.bytes += buf.length;
};

// Chunks that differ from each other: a counter in every word.
var written = new Checksum();
var counter = 0;
function nextChunk() {
  var chunk = new Buffer(chunkSize);
  var words = new Int32Array(chunk.buffer, chunk.byteOffset, chunkSize >> 2);
  // Integer multiplication: doubles past 2^53 convert slowly on 32-bit x86.
  for (var i = 0; i < words.length; i++) words[i] = Math.imul(counter++, 0x9e3779b1);
  written.update(chunk);
  return chunk;
}

var out = fs.createWriteStream(file);
var sent = 0;
function pump() {
  while (sent < total) {
    sent += chunkSize;
    if (!out.write(nextChunk())) return out.once('drain', pump);
  }
  out.end();
}
pump();

out.on('close', common.mustCall(function() {
  common.equal(out.bytesWritten, total);
  common.equal(fs.statSync(file).size, total);
  var read = new Checksum();
  // Pieces end on word boundaries only if the stream keeps them so: gather them first.
  var carry = new Buffer(0);
  fs.createReadStream(file)
    .on('data', function(data) {
      var joined = carry.length ? Buffer.concat([carry, data]) : data;
      var whole = joined.length & ~3;
      if (joined.byteOffset % 4 !== 0) joined = Buffer.concat([joined]);
      read.update(joined.slice(0, whole));
      carry = joined.slice(whole);
    })
    .on('end', common.mustCall(function() {
      common.equal(carry.length, 0);
      common.equal(read.bytes, total);
      common.equal(read.a, written.a, 'first sum');
      common.equal(read.b, written.b, 'second sum');
      fs.unlinkSync(file);
    }));
}));
