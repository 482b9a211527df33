// Errors of the module: their shapes in both forms, null bytes, missing callbacks.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');

var file = scratch.file('file');
var dir = scratch.file('dir');
fs.writeFileSync(file, 'x');
fs.mkdirSync(dir);
var missing = scratch.file('missing');

// [name, synchronous call, asynchronous call, code, syscall, path]
var cases = [
  ['stat missing', function() { fs.statSync(missing); }, function(cb) { fs.stat(missing, cb); },
   'ENOENT', 'stat', missing],
  ['open missing', function() { fs.openSync(missing, 'r'); },
   function(cb) { fs.open(missing, 'r', cb); }, 'ENOENT', 'open', missing],
  ['mkdir existing', function() { fs.mkdirSync(dir); }, function(cb) { fs.mkdir(dir, cb); },
   'EEXIST', 'mkdir', dir],
  ['open a directory for writing', function() { fs.openSync(dir, 'w'); },
   function(cb) { fs.open(dir, 'w', cb); }, 'EISDIR', 'open', dir],
  ['readdir of a file', function() { fs.readdirSync(file); },
   function(cb) { fs.readdir(file, cb); }, 'ENOTDIR', 'scandir', file],
  ['stat below a file', function() { fs.statSync(file + '/x'); },
   function(cb) { fs.stat(file + '/x', cb); }, 'ENOTDIR', 'stat', file + '/x'],
  ['rmdir of a file', function() { fs.rmdirSync(file); }, function(cb) { fs.rmdir(file, cb); },
   'ENOTDIR', 'rmdir', file],
  ['fstat of a closed descriptor', function() { fs.fstatSync(999999); },
   function(cb) { fs.fstat(999999, cb); }, 'EBADF', 'fstat', undefined],
  ['close of a closed descriptor', function() { fs.closeSync(999999); },
   function(cb) { fs.close(999999, cb); }, 'EBADF', 'close', undefined],
  ['read of a closed descriptor', function() { fs.readSync(999999, new Buffer(4), 0, 4, 0); },
   function(cb) { fs.read(999999, new Buffer(4), 0, 4, 0, cb); }, 'EBADF', 'read', undefined],
  ['read of a negative descriptor', function() { fs.readSync(-1, new Buffer(4), 0, 4, 0); },
   function(cb) { fs.read(-1, new Buffer(4), 0, 4, 0, cb); }, 'EBADF', 'read', undefined],
  ['write of a negative descriptor', function() { fs.writeSync(-1, new Buffer(4), 0, 4, 0); },
   function(cb) { fs.write(-1, new Buffer(4), 0, 4, 0, cb); }, 'EBADF', 'write', undefined],
  ['write of a string to a negative descriptor', function() { fs.writeSync(-1, 'text'); },
   function(cb) { fs.write(-1, 'text', cb); }, 'EBADF', 'write', undefined],
];

cases.forEach(function(c) {
  var quoted = c[5] === undefined ? '' : " '" + c[5] + "'";
  var e = common.throws(c[1], new RegExp('^' + c[3] + ', .+' + quoted.replace(/\//g, '\\/') + '$'));
  common.equal(e.code, c[3], c[0]);
  common.equal(e.syscall, c[4], c[0]);
  common.equal(e.path, c[5], c[0]);
  c[2](common.mustCall(function(err) {
    common.ok(err instanceof Error, c[0]);
    common.equal(err.message, c[3] + ', ' + c[4] + quoted, c[0]);
    common.equal(err.code, c[3], c[0]);
    common.equal(err.path, c[5], c[0]);
    common.ok(!('syscall' in err), c[0]);
  }));
});

// A null byte in a path: thrown, or delivered on the next tick; nothing is started.
var nul = scratch.file('a\u0000b');
var nullMessage = 'Path must be a string without null bytes.';
common.throws(function() { fs.statSync(nul); }, nullMessage, Error);
common.throws(function() { fs.writeFileSync(nul, 'x'); }, nullMessage);
common.throws(function() { fs.renameSync(file, nul); }, nullMessage);
var sync = true;
fs.stat(nul, common.mustCall(function(err) {
  common.equal(err.message, nullMessage);
  common.ok(!sync, 'not at once');
}));
fs.readFile(nul, common.mustCall(function(err) {
  common.equal(err.message, nullMessage);
}));
fs.exists(nul, common.mustCall(function(exists) {
  common.equal(arguments.length, 1);
  common.equal(exists, false);
}));
sync = false;
common.equal(fs.existsSync(nul), false);
common.equal(fs.existsSync(file), true);
common.equal(fs.existsSync(missing), false);
fs.exists(file, common.mustCall(function(exists) { common.equal(exists, true); }));
fs.exists(missing, common.mustCall(function(exists) { common.equal(exists, false); }));

// access: modes, and a callback it insists on.
fs.accessSync(file);
fs.accessSync(file, fs.R_OK | fs.W_OK);
common.throws(function() { fs.accessSync(missing); }, /^ENOENT, /);
common.throws(function() { fs.access(file, fs.F_OK); }, 'callback must be a function', TypeError);
fs.access(file, common.mustCall(function(err) { common.equal(err, null); }));
common.equal(fs.F_OK, 0);
common.throws(function() { 'use strict'; fs.R_OK = 1; }, /read-only|readonly/);

// Without a callback the error is thrown from the completion.
var uncaught = [];
process.on('uncaughtException', function(err) {
  uncaught.push(err.code);
});
fs.stat(missing);
fs.readFile(missing);
fs.open(missing, 'r');
fs.unlink(missing);
process.on('exit', function(code) {
  if (code === 0) common.deepEqual(uncaught.sort(), ['ENOENT', 'ENOENT', 'ENOENT', 'ENOENT']);
});

// Callbacks run with `this` null; rmdir's runs on the request.
fs.stat(file, common.mustCall(function() { common.equal(this, null); }));
fs.rmdir(missing, common.mustCall(function(err) {
  common.equal(err.code, 'ENOENT');
  common.ok(this !== null && typeof this === 'object');
}));

// Times: numbers of seconds or dates; anything else throws before anything starts.
common.equal(fs._toUnixTimestamp(1.5), 1.5);
common.equal(fs._toUnixTimestamp(new Date(2500)), 2.5);
common.throws(function() { fs.utimesSync(file, 'soon', 1); }, 'Cannot parse time: soon', Error);
common.throws(function() { fs.futimes(0, 1, {}); }, 'Cannot parse time: [object Object]');
