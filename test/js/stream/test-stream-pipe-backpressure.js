// 64 MiB through pipe from a fast reader into a slow writer: every byte arrives in order,
// and back-pressure keeps both queues near their marks.
var common = require('../../common');
var stream = require('stream');

var TOTAL = 64 << 20;
var CHUNK = 64 << 10;

function hash(h, buf) {
  for (var i = 0; i < buf.length; i++) h = (Math.imul(h, 33) + buf[i]) | 0;
  return h;
}

var produced = 0, sentHash = 5381;
var reader = new stream.Readable({ highWaterMark: CHUNK });
var maxReaderQueue = 0;
reader._read = function() {
  if (produced === TOTAL) return this.push(null);
  // Pushes synchronously until push says stop.
  do {
    var b = new Buffer(CHUNK);
    var k = produced / CHUNK;
    for (var i = 0; i < CHUNK; i++) b[i] = (k * 7 + i) & 0xff;
    sentHash = hash(sentHash, b);
    produced += CHUNK;
    var more = this.push(b);
    maxReaderQueue = Math.max(maxReaderQueue, this._readableState.length);
  } while (more && produced < TOTAL);
};

var received = 0, receivedHash = 5381, drains = 0, maxWriterQueue = 0;
var writer = new stream.Writable({ highWaterMark: 4 * CHUNK });
writer._write = function(chunk, encoding, cb) {
  common.equal(encoding, 'buffer');
  receivedHash = hash(receivedHash, chunk);
  received += chunk.length;
  maxWriterQueue = Math.max(maxWriterQueue, this._writableState.length);
  setImmediate(cb);
};
writer.on('drain', function() { drains++; });
writer.on('finish', common.mustCall(function() {
  common.equal(received, TOTAL);
  common.equal(receivedHash, sentHash, 'checksum');
  common.ok(drains > 0, 'the writer pushed back');
  common.ok(maxWriterQueue <= 5 * CHUNK, 'writer queue ' + maxWriterQueue);
  common.ok(maxReaderQueue <= 2 * CHUNK, 'reader queue ' + maxReaderQueue);
}));

common.equal(reader.pipe(writer), writer);
