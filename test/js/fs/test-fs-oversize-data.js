// Data too large for a buffer: the whole-file writers refuse it before the file is opened, so
// the file keeps its contents, and the asynchronous forms report it through their callback;
// a file too large for one string comes back to readFile's callback as an error too.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');
var os = require('os');

if (os.freemem() < 8 * 1024 * 1024 * 1024) {
  console.log('skipped: the oversize cases need 8 GiB of free memory, ' +
              Math.floor(os.freemem() / 1048576) + ' MiB are free');
  return;
}

// One character more than a buffer holds in UCS-2.
var oversize = new Array(1025).join('a').repeat(512 * 1024 + 1);
var limit = /^Attempt to allocate Buffer larger than maximum size/;
var file = scratch.file('kept');

function keeps(write) {
  fs.writeFileSync(file, 'old contents');
  common.throws(function() { write(file); }, limit, RangeError);
  common.equal(fs.readFileSync(file, 'utf8'), 'old contents', write.toString());
}
keeps(function(f) { fs.writeFileSync(f, oversize, 'ucs2'); });
keeps(function(f) { fs.appendFileSync(f, oversize, { encoding: 'ucs2' }); });
// The file is not created either.
common.throws(function() { fs.writeFileSync(scratch.file('new'), oversize, 'ucs2'); }, limit);
common.equal(fs.existsSync(scratch.file('new')), false);

[fs.writeFile, fs.appendFile].forEach(function(write, i) {
  var target = scratch.file('async-' + i);
  fs.writeFileSync(target, 'old contents');
  var returned = false;
  write(target, oversize, 'ucs2', common.mustCall(function(err) {
    common.ok(returned, 'called back after the call returned');
    common.ok(err instanceof RangeError);
    common.ok(limit.test(err.message), err.message);
    common.equal(fs.readFileSync(target, 'utf8'), 'old contents');
  }));
  returned = true;
});
oversize = null;

// Twice as many hex digits as a string holds.
var large = scratch.file('large');
fs.closeSync(fs.openSync(large, 'w'));
fs.truncateSync(large, 512 * 1024 * 1024 + 1);
fs.readFile(large, 'hex', common.mustCall(function(err, text) {
  common.ok(err instanceof Error, 'an error, not ' + typeof text);
  common.equal(text, undefined);
  fs.unlinkSync(large);
}));
