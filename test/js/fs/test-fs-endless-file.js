// A file that reports no size and never ends (a device) is read until it passes the buffer
// limit and then refused, instead of taking all memory.
var common = require('../../common');
var fs = require('fs');
var os = require('os');

if (os.freemem() < 8 * 1024 * 1024 * 1024) {
  console.log('skipped: reading past the buffer limit needs 8 GiB of free memory, ' +
              Math.floor(os.freemem() / 1048576) + ' MiB are free');
  return;
}

var endless = /^File size is greater than possible Buffer: 0x3FFFFFFF bytes$/;
common.throws(function() { fs.readFileSync('/dev/zero'); }, endless, RangeError);
fs.readFile('/dev/zero', common.mustCall(function(err, data) {
  common.ok(err instanceof RangeError && endless.test(err.message), String(err));
  common.equal(data, undefined);
}));
