// A string whose encoded form is past 2 GiB: the write returns the whole count, synchronously
// and through the thread pool. A build that cannot hold the encoded copy reports that as an
// error, thrown or passed to the callback.
var common = require('../../common');
var fs = require('fs');
var os = require('os');

if (os.freemem() < 8 * 1024 * 1024 * 1024) {
  console.log('skipped: a write past 2 GiB needs 8 GiB of free memory, ' +
              Math.floor(os.freemem() / 1048576) + ' MiB are free');
  return;
}

// Three bytes each in UTF-8.
var chars = 716 * 1024 * 1024;
var text = new Array(1025).join('\u20ac').repeat(chars / 1024);
var bytes = 3 * chars;
common.ok(bytes > 0x80000000);
var wide = process.arch === 'x64';
var memory = /^Not enough memory to encode the string$/;

var fd = fs.openSync('/dev/null', 'w');
if (wide) {
  common.equal(fs.writeSync(fd, text), bytes);
} else {
  common.throws(function() { fs.writeSync(fd, text); }, memory, RangeError);
}
fs.write(fd, text, common.mustCall(function(err, written) {
  if (wide) {
    common.equal(err, null);
    common.equal(written, bytes);
  } else {
    common.ok(err instanceof RangeError && memory.test(err.message), String(err));
    common.equal(written, 0);
  }
  fs.closeSync(fd);
}));
