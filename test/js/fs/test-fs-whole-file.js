// readFile, writeFile and appendFile: options, encodings, flags, modes, special files.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');

var file = scratch.file('whole');

// Every whole-file function closes what it opened, also after errors.
var before = fs.readdirSync('/proc/self/fd').length;
for (var i = 0; i < 20; i++) {
  try { fs.readFileSync(scratch.dir); } catch (e) {}
  fs.writeFileSync(file, 'x');
  fs.appendFileSync(file, 'y');
  fs.readFileSync(file);
}
common.equal(fs.readdirSync('/proc/self/fd').length, before);

// Options: a string is the encoding, an object is used as given, other values are refused.
fs.writeFileSync(file, 'héllo');
common.ok(Buffer.isBuffer(fs.readFileSync(file)));
common.equal(fs.readFileSync(file, 'utf8'), 'héllo');
common.equal(fs.readFileSync(file, { encoding: 'hex' }), '68c3a96c6c6f');
common.throws(function() { fs.readFileSync(file, 42); }, 'Bad arguments', TypeError);
common.throws(function() { fs.readFileSync(file, 'utf9'); }, 'Unknown encoding: utf9', Error);
common.throws(function() { fs.writeFileSync(file, 'x', { encoding: 'utf9' }); },
              'Unknown encoding: utf9');
common.throws(function() { fs.readFileSync(file, { flag: 'rw' }); }, 'Unknown file open flag: rw');

// Data in an encoding, other data as its string, buffers as they are.
fs.writeFileSync(file, '68c3a9', 'hex');
common.equal(fs.readFileSync(file, 'utf8'), 'hé');
fs.writeFileSync(file, 1234);
common.equal(fs.readFileSync(file, 'utf8'), '1234');
fs.writeFileSync(file, new Buffer([0, 255]));
common.equal(fs.readFileSync(file, 'hex'), '00ff');

// Flags and modes.
fs.writeFileSync(file, 'more', { flag: 'a' });
common.equal(fs.readFileSync(file, 'hex'), '00ff6d6f7265');
common.throws(function() { fs.writeFileSync(file, 'x', { flag: 'wx' }); }, /^EEXIST, /);
var secret = scratch.file('secret');
fs.writeFileSync(secret, 'x', { mode: '600' });
common.equal(fs.statSync(secret).mode & 511, 384);
fs.appendFileSync(secret, 'y', { encoding: 'utf8' });
fs.appendFileSync(secret, '7a', 'hex');
common.equal(fs.readFileSync(secret, 'utf8'), 'xyz');
var appended = scratch.file('appended');
fs.appendFileSync(appended, 'first');
common.equal(fs.readFileSync(appended, 'utf8'), 'first', 'appendFile creates the file');

// A file whose stat size is 0 but that has content is read to its end.
var special = '/proc/kallsyms';
var whole = fs.readFileSync(special);
common.ok(whole.length > 8192 * 3, 'longer than a few reads: ' + whole.length);
fs.readFile(special, common.mustCall(function(err, data) {
  common.equal(err, null);
  common.equal(data.length, whole.length);
}));

// A file too large for a buffer is refused before anything is read; the descriptor is closed.
var huge = scratch.file('huge');
fs.closeSync(fs.openSync(huge, 'w'));
fs.truncateSync(huge, 0x40000000);
fs.readFile(huge, common.mustCall(function(err) {
  common.ok(err instanceof RangeError);
  common.equal(err.message, 'File size is greater than possible Buffer: 0x3FFFFFFF bytes');
  fs.unlinkSync(huge);
}));

// The asynchronous forms.
var async = scratch.file('async');
fs.writeFile(async, 'ab', common.mustCall(function(err) {
  common.equal(err, null);
  fs.appendFile(async, 'cd', { mode: 438 }, common.mustCall(function(err) {
    common.equal(err, null);
    fs.appendFile(async, '6566', 'hex', common.mustCall(function(err) {
      common.equal(err, null);
      fs.readFile(async, 'utf8', common.mustCall(function(err, text) {
        common.equal(err, null);
        common.equal(text, 'abcdef');
        fs.writeFile(async, 'zz', { flag: 'wx' }, common.mustCall(function(err) {
          common.equal(err.code, 'EEXIST');
        }));
      }));
    }));
  }));
}));
fs.readFile(scratch.dir, common.mustCall(function(err) {
  common.equal(err.code, 'EISDIR');
}));
var empty = scratch.file('empty');
fs.writeFile(empty, '', common.mustCall(function(err) {
  common.equal(err, null);
  fs.readFile(empty, common.mustCall(function(err, data) {
    common.equal(data.length, 0);
  }));
}));

// A file that shrinks between its stat and its reading gives only the bytes that were read.
var shrinking = scratch.file('shrinking');
fs.writeFileSync(shrinking, '0123456789');
var fstatSync = fs.fstatSync;
fs.fstatSync = function(fd) {
  var stats = fstatSync(fd);
  fs.truncateSync(shrinking, 4);
  return stats;
};
common.equal(fs.readFileSync(shrinking, 'utf8'), '0123');
fs.fstatSync = fstatSync;
fs.writeFileSync(shrinking, '0123456789');
// Only the stat of this file shrinks it: the other reads above stat theirs meanwhile.
var fstat = fs.fstat;
var shrinkingIno = fs.statSync(shrinking).ino;
fs.fstat = function(fd, cb) {
  fstat(fd, function(err, stats) {
    if (!err && stats.ino === shrinkingIno) {
      fs.fstat = fstat;
      fs.truncateSync(shrinking, 6);
    }
    cb(err, stats);
  });
};
fs.readFile(shrinking, 'utf8', common.mustCall(function(err, text) {
  common.equal(err, null);
  common.equal(text, '012345');
}));

// Modes given as strings of octal digits.
var mode = 493 & ~process.umask();
fs.mkdirSync(scratch.file('octal'), '755');
common.equal(fs.statSync(scratch.file('octal')).mode & 511, mode);
fs.mkdir(scratch.file('octal-async'), '755', common.mustCall(function(err) {
  common.equal(err, null);
  common.equal(fs.statSync(scratch.file('octal-async')).mode & 511, mode);
}));
