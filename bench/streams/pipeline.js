// A Readable -> Transform -> Writable pipeline moving 1 GiB in 64 KiB buffers; the transform
// copies each chunk into a new buffer. Prints "pipeline<TAB>MB/s".
var stream = require('stream');

var CHUNK = 64 * 1024;
var TOTAL = 1024 * 1024 * 1024;

var source = new Buffer(CHUNK);
for (var i = 0; i < CHUNK; i++) source[i] = i & 0xff;

var produced = 0;
var reader = new stream.Readable({ highWaterMark: 4 * CHUNK });
reader._read = function() {
  while (produced < TOTAL) {
    produced += CHUNK;
    if (!this.push(source)) return;
  }
  this.push(null);
};

var copier = new stream.Transform({ highWaterMark: 4 * CHUNK });
copier._transform = function(chunk, encoding, cb) {
  var out = new Buffer(chunk.length);
  chunk.copy(out);
  cb(null, out);
};

var received = 0, check = 0;
var writer = new stream.Writable({ highWaterMark: 4 * CHUNK });
writer._write = function(chunk, encoding, cb) {
  received += chunk.length;
  check = (check + chunk[received & 0xffff]) | 0;
  cb();
};

var start = process.hrtime();
writer.on('finish', function() {
  var d = process.hrtime(start);
  if (received !== TOTAL) throw new Error('moved ' + received + ' bytes');
  console.log('pipeline\t' + (TOTAL / 1048576 / (d[0] + d[1] / 1e9)).toFixed(0));
});
reader.pipe(copier).pipe(writer);
