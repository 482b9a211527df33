// Open-flag strings: their values, and what each does to a file on disk.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');
var constants = process.binding('constants');

var flags = fs._stringToFlags;
common.equal(flags('xa+'), flags('ax+'));
common.equal(flags('sr'), constants.O_RDONLY | constants.O_SYNC);
common.equal(flags('wx'), constants.O_TRUNC | constants.O_CREAT | constants.O_WRONLY |
                          constants.O_EXCL);
common.equal(flags(6), 6, 'numbers pass through');
common.throws(function() { flags('rw'); }, 'Unknown file open flag: rw', Error);
common.throws(function() { fs.openSync(scratch.file('x'), 'rw'); }, 'Unknown file open flag: rw');
common.ok(!Object.keys(fs).some(function(k) { return k === '_stringToFlags'; }));

function attempt(fn) {
  try {
    return fn();
  } catch (e) {
    return e.code;
  }
}

// Opens with `flag` (on a file holding "old" when `exists`), writes "X" at the current
// position, reads from the start, closes: what happened, and what the file holds then.
function tryFlag(flag, exists) {
  var file = scratch.file(flag + (exists ? '-old' : '-new'));
  if (exists) fs.writeFileSync(file, 'old');
  var fd = attempt(function() { return fs.openSync(file, flag); });
  if (typeof fd === 'string') return [fd];
  var wrote = attempt(function() { return fs.writeSync(fd, 'X'); });
  var buf = new Buffer(8);
  var read = attempt(function() { return buf.toString('utf8', 0, fs.readSync(fd, buf, 0, 8, 0)); });
  fs.closeSync(fd);
  return [wrote, read, fs.readFileSync(file, 'utf8')];
}

// flag: [on an existing file], [on a missing one]
var table = {
  'r':   [['EBADF', 'old', 'old'], ['ENOENT']],
  'rs':  [['EBADF', 'old', 'old'], ['ENOENT']],
  'sr':  [['EBADF', 'old', 'old'], ['ENOENT']],
  'r+':  [[1, 'Xld', 'Xld'], ['ENOENT']],
  'rs+': [[1, 'Xld', 'Xld'], ['ENOENT']],
  'w':   [[1, 'EBADF', 'X'], [1, 'EBADF', 'X']],
  'wx':  [['EEXIST'], [1, 'EBADF', 'X']],
  'xw':  [['EEXIST'], [1, 'EBADF', 'X']],
  'w+':  [[1, 'X', 'X'], [1, 'X', 'X']],
  'wx+': [['EEXIST'], [1, 'X', 'X']],
  'a':   [[1, 'EBADF', 'oldX'], [1, 'EBADF', 'X']],
  'ax':  [['EEXIST'], [1, 'EBADF', 'X']],
  'xa':  [['EEXIST'], [1, 'EBADF', 'X']],
  'a+':  [[1, 'oldX', 'oldX'], [1, 'X', 'X']],
  'ax+': [['EEXIST'], [1, 'X', 'X']],
  'xa+': [['EEXIST'], [1, 'X', 'X']],
};
Object.keys(table).forEach(function(flag) {
  common.deepEqual(tryFlag(flag, true), table[flag][0], flag + ' on an existing file');
  common.deepEqual(tryFlag(flag, false), table[flag][1], flag + ' on a missing file');
});

// The asynchronous form takes the same strings, and a mode for new files.
fs.open(scratch.file('async'), 'wx', '600', common.mustCall(function(err, fd) {
  common.equal(err, null);
  common.equal(fs.fstatSync(fd).mode & 511, 384);
  fs.closeSync(fd);
  fs.open(scratch.file('async'), 'wx', common.mustCall(function(err) {
    common.equal(err.code, 'EEXIST');
  }));
}));
