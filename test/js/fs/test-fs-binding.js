// The fs binding on its own: argument checks, the two forms of its errors, results.
var common = require('../../common');
var scratch = require('./scratch');
var binding = process.binding('fs');
var constants = process.binding('constants');

function Stats() {
  this.args = Array.prototype.slice.call(arguments);
}
binding.FSInitialize(Stats);

function async(fn) {
  var req = new binding.FSReqWrap();
  req.oncomplete = common.mustCall(fn);
  return req;
}

var file = scratch.file('data');
var fd = binding.open(file, constants.O_CREAT | constants.O_RDWR | constants.O_TRUNC, 420);
var buf = new Buffer(8);

// Every check throws before anything is done: [call, message, type].
[
  [function() { binding.access(); }, 'Bad argument', TypeError],
  [function() { binding.access(1, 0); }, 'path must be a string', TypeError],
  [function() { binding.access(file, 'r'); }, 'mode must be an integer', TypeError],
  [function() { binding.close(); }, 'Bad argument', TypeError],
  [function() { binding.fsync('1'); }, 'Bad argument', TypeError],
  [function() { binding.open(); }, 'path required', TypeError],
  [function() { binding.open(file); }, 'flags required', TypeError],
  [function() { binding.open(file, 0); }, 'mode required', TypeError],
  [function() { binding.open(1, 0, 0); }, 'path must be a string', TypeError],
  [function() { binding.open(file, 'r', 0); }, 'flags must be an int', TypeError],
  [function() { binding.open(file, 0, 1.5); }, 'mode must be an int', TypeError],
  [function() { binding.read(fd); }, 'Bad argument', TypeError],
  [function() { binding.read('3', buf, 0, 1); }, 'Bad argument', TypeError],
  [function() { binding.read(fd, 'str', 0, 1); }, 'Second argument needs to be a buffer', Error],
  [function() { binding.read(fd, buf, 8, 0); }, 'Offset is out of bounds', Error],
  [function() { binding.read(fd, buf, 4, 5); }, 'Length extends beyond buffer', RangeError],
  [function() { binding.writeBuffer(fd, buf, 9, 0); }, 'offset out of bounds', RangeError],
  [function() { binding.writeBuffer(fd, buf, 0, 9); }, 'length out of bounds', RangeError],
  [function() { binding.writeBuffer(fd, buf, 4, 5); }, 'off + len > buffer.length', RangeError],
  [function() { binding.writeString('1', 'a'); }, 'First argument must be file descriptor',
   TypeError],
  [function() { binding.rename(); }, 'old path required', TypeError],
  [function() { binding.rename('/nonexistent'); }, 'new path required', TypeError],
  [function() { binding.rename(1, 'a'); }, 'old path must be a string', TypeError],
  [function() { binding.rename('/nonexistent', 1); }, 'new path must be a string', TypeError],
  [function() { binding.ftruncate(fd); }, 'Bad argument', TypeError],
  [function() { binding.ftruncate(fd, 1.5); }, 'Not an integer', TypeError],
  [function() { binding.ftruncate(fd, 'abc'); }, 'Not an integer', TypeError],
  [function() { binding.rmdir(); }, 'path required', TypeError],
  [function() { binding.stat(1); }, 'path must be a string', TypeError],
  [function() { binding.mkdir(file); }, 'Bad argument', TypeError],
  [function() { binding.mkdir(file, '755'); }, 'Bad argument', TypeError],
  [function() { binding.link(); }, 'dest path required', TypeError],
  [function() { binding.link(file); }, 'src path required', TypeError],
  [function() { binding.link(1, file); }, 'dest path must be a string', TypeError],
  [function() { binding.symlink(file, 1); }, 'src path must be a string', TypeError],
  [function() { binding.symlink(file, 'x', 'hard'); }, 'Unknown symlink type', Error],
  [function() { binding.fchmod(fd); }, 'Bad argument', TypeError],
  [function() { binding.chown(file, 0); }, 'gid required', TypeError],
  [function() { binding.chown(file, -1, 0); }, 'uid must be an unsigned int', TypeError],
  [function() { binding.chown(file, 0, 1.5); }, 'gid must be an unsigned int', TypeError],
  [function() { binding.fchown(); }, 'fd required', TypeError],
  [function() { binding.fchown('1', 0, 0); }, 'fd must be an int', TypeError],
  [function() { binding.utimes(file, 1); }, 'mtime required', TypeError],
  [function() { binding.utimes(file, '1', 1); }, 'atime must be a number', TypeError],
  [function() { binding.futimes(fd, 1, null); }, 'mtime must be a number', TypeError],
  [function() { binding.futimes(1.5, 1, 1); }, 'fd must be an int', TypeError],
].forEach(function(c) {
  var e = common.throws(c[0], c[1]);
  common.equal(e.constructor, c[2], c[1]);
});

// A synchronous failure names the call and describes the error; an asynchronous one names
// the operation where the description was, and has no syscall.
var missing = scratch.file('missing');
var e = common.throws(function() { binding.stat(missing); },
                      "ENOENT, no such file or directory '" + missing + "'");
common.equal(e.code, 'ENOENT');
common.equal(e.errno, process.binding('uv').UV_ENOENT);
common.equal(e.syscall, 'stat');
common.equal(e.path, missing);
binding.stat(missing, async(function(err) {
  common.equal(arguments.length, 1);
  common.equal(err.message, "ENOENT, stat '" + missing + "'");
  common.equal(err.code, 'ENOENT');
  common.equal(err.path, missing);
  common.ok(!('syscall' in err));
}));

// Descriptor operations have no path.
e = common.throws(function() { binding.fstat(1000000); }, 'EBADF, bad file descriptor');
common.ok(!('path' in e));

// rename onto a non-empty directory names the new path; a missing source the old one.
var dir = scratch.file('dir');
var full = scratch.file('full');
binding.mkdir(dir, 511);
binding.mkdir(full, 511);
binding.close(binding.open(scratch.file('full/x'), constants.O_CREAT | constants.O_WRONLY, 420));
e = common.throws(function() { binding.rename(dir, full); }, /^(ENOTEMPTY|EEXIST), /);
common.equal(e.path, full);
binding.rename(dir, full, async(function(err) {
  common.ok(/^(ENOTEMPTY|EEXIST), rename '/.test(err.message), err.message);
  common.equal(err.path, full);
}));
e = common.throws(function() { binding.rename(missing, dir); }, /^ENOENT/);
common.equal(e.path, missing);

// Positions: a number writes there, null at the current position, which it leaves alone.
common.equal(binding.writeString(fd, 'abcdef', null, 'utf8'), 6);
common.equal(binding.writeBuffer(fd, new Buffer('XY'), 0, 2, 2), 2);
common.equal(binding.writeString(fd, 'gh', undefined), 2);
common.equal(binding.read(fd, buf, 0, 3, 1), 3);
common.equal(buf.toString('utf8', 0, 3), 'bXY');
common.equal(binding.read(fd, buf, 0, 8, null), 0, 'the current position is the end');
common.equal(binding.read(fd, buf, 0, 8, 0), 8);
common.equal(buf.toString(), 'abXYefgh');
common.equal(binding.writeBuffer(fd, buf, 8, 0, null), 0, 'an empty write at the end');

// The string form of write in each encoding: [text, encoding, bytes].
[
  ['é', 'utf8', 'c3a9'],
  ['é', undefined, 'c3a9'],
  ['c3a9', 'hex', 'c3a9'],
  ['aGk=', 'base64', '6869'],
  ['hi', 'ucs2', '68006900'],
  ['\u00e9\u0141', 'binary', 'e941'],
  [42, 'utf8', '3432'],
  // One-byte strings whose characters are the bytes, short and long.
  ['abc', 'utf8', '616263'],
  ['caf\u00e9', 'ascii', '636166e9'],
  ['caf\u00e9', 'latin1', '636166e9'],
  [new Array(301).join('ab') + '\u00ff', 'binary', new Array(301).join('6162') + 'ff'],
  [new Array(301).join('ab') + '\u00ff', 'utf8', new Array(301).join('6162') + 'c3bf'],
].forEach(function(c) {
  var bytes = c[2].length / 2;
  common.equal(binding.writeString(fd, c[0], 0, c[1]), bytes, c[1]);
  var out = new Buffer(bytes);
  binding.read(fd, out, 0, bytes, 0);
  common.equal(out.toString('hex'), c[2], String(c[1]));
});

// ftruncate: null means 0.
binding.ftruncate(fd, 3);
common.equal(binding.fstat(fd).args[8], 3);
binding.ftruncate(fd, null);
common.equal(binding.fstat(fd).args[8], 0);

// Stats get 14 arguments; times keep whole milliseconds.
binding.utimes(file, 1.9999999, 1000.0015);
var args = binding.stat(file).args;
common.equal(args.length, 14);
common.equal(args[10], 1999);
common.equal(args[11], 1000001);
common.equal(args[1] & 511, 420);
common.equal(args[2], 1);
binding.futimes(fd, 5, 6);
common.equal(binding.fstat(fd).args[11], 6000);

// Completions: utimes and futimes deliver nothing at all, access (null, 0).
binding.utimes(file, 1, 2, async(function() {
  common.equal(arguments.length, 0);
}));
binding.futimes(fd, 1, 2, async(function() {
  common.equal(arguments.length, 0);
}));
binding.access(file, 0, async(function(err, result) {
  common.equal(arguments.length, 2);
  common.equal(err, null);
  common.equal(result, 0);
}));
common.equal(binding.access(file, 0), undefined);

// Results of the other operations, both forms.
var link = scratch.file('link');
binding.symlink('data', link, 'junction');
common.equal(binding.readlink(link), 'data');
common.equal(binding.lstat(link).args[1] & constants.S_IFMT, constants.S_IFLNK);
binding.readlink(link, async(function(err, text) {
  common.equal(err, null);
  common.equal(text, 'data');
}));
binding.link(file, scratch.file('hard'));
common.equal(binding.stat(file).args[2], 2);
binding.mkdir(scratch.file('private'), 448);
common.equal(binding.stat(scratch.file('private')).args[1] & 511, 448);
var names = ['data', 'dir', 'full', 'hard', 'link', 'private'];
common.deepEqual(binding.readdir(scratch.dir).sort(), names);
binding.readdir(scratch.dir, async(function(err, list) {
  common.equal(err, null);
  common.deepEqual(list.sort(), names);
}));
binding.fstat(fd, async(function(err, stats) {
  common.equal(err, null);
  common.ok(stats instanceof Stats);
}));

// Asynchronous reads and writes, into a Buffer and into a small array made by script.
var small = new Uint8Array(4);
binding.writeString(fd, 'wxyz', 0, 'utf8', async(function(err, written) {
  common.equal(written, 4);
  binding.read(fd, small, 1, 3, 1, async(function(err, n) {
    common.equal(n, 3);
    common.deepEqual(Array.prototype.slice.call(small), [0, 120, 121, 122]);
    binding.writeBuffer(fd, small, 1, 2, 0, async(function(err, written) {
      common.equal(written, 2);
      common.equal(binding.read(fd, buf, 0, 4, 0), 4);
      common.equal(buf.toString('utf8', 0, 4), 'xyyz');
      binding.close(fd, async(function(err) {
        common.equal(arguments.length, 1);
        common.equal(err, null);
      }));
    }));
  }));
}));
