// File streams: ranges, descriptors, open and close, write positions and counts.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');

var file = scratch.file('digits');
fs.writeFileSync(file, '0123456789');

function readAll(options, cb) {
  var chunks = [];
  var stream = fs.createReadStream(options.fd === undefined ? file : null, options);
  stream.on('data', function(chunk) { chunks.push(chunk); });
  stream.on('end', common.mustCall(function() { cb(Buffer.concat(chunks).toString(), stream); }));
  return stream;
}

// Ranges include both ends: [options, text].
[
  [{}, '0123456789'],
  [{ start: 0, end: 0 }, '0'],
  [{ start: 3 }, '3456789'],
  [{ start: 3, end: 5 }, '345'],
  [{ end: 2 }, '012'],
  [{ start: 8, end: 100 }, '89'],
  [{ start: 20 }, ''],
  [{ highWaterMark: 3, start: 1 }, '123456789'],
].forEach(function(c) {
  readAll(c[0], function(text) {
    common.equal(text, c[1], JSON.stringify(c[0]));
  });
});

// Wrong ranges throw at once.
[
  [{ start: 5, end: 4 }, 'start must be <= end', Error],
  [{ start: '1' }, 'start must be a Number', TypeError],
  [{ start: 1, end: '2' }, 'end must be a Number', TypeError],
].forEach(function(c) {
  common.throws(function() { fs.createReadStream(file, c[0]); }, c[1], c[2]);
});
common.throws(function() { fs.createWriteStream(file, { start: -1 }); }, 'start must be >= zero');
common.throws(function() { fs.createWriteStream(file, { start: '1' }); }, 'start must be a Number',
              TypeError);

// Opening and closing: 'open' with the descriptor, 'close' after the end.
var opened;
var plain = readAll({}, function(text, stream) {
  common.equal(stream.fd, null, 'closed at the end');
});
plain.on('open', common.mustCall(function(fd) {
  opened = fd;
  common.equal(typeof fd, 'number');
}));
plain.on('close', common.mustCall(function() {
  common.throws(function() { fs.fstatSync(opened); }, /^EBADF, /);
}));

// A given descriptor starts open and reads from its current position; without autoClose it
// stays open.
var fd = fs.openSync(file, 'r');
fs.readSync(fd, new Buffer(4), 0, 4, null);
readAll({ fd: fd, autoClose: false }, function(text, stream) {
  common.equal(text, '456789');
  setImmediate(function() {
    common.equal(fs.fstatSync(fd).size, 10, 'still open');
    fs.closeSync(fd);
  });
});
// Callable without new. Destroyed before it is open, it closes the file once it is.
var destroyed = fs.ReadStream(file, { start: 0, end: 0 });
destroyed.destroy();
destroyed.on('data', common.mustCall(null, 0));
destroyed.on('close', common.mustCall());
common.equal(fs.FileReadStream, fs.ReadStream);
common.equal(fs.FileWriteStream, fs.WriteStream);

// A missing file: 'error', and no 'open'.
var failing = fs.createReadStream(scratch.file('missing'));
failing.on('open', common.mustCall(null, 0));
failing.on('error', common.mustCall(function(err) {
  common.equal(err.code, 'ENOENT');
}));

// close() before the file is open closes it once it is; close() twice reports 'close' again.
var early = fs.createReadStream(file);
early.close(common.mustCall(function() {
  common.equal(early.fd, null);
  early.close(common.mustCall());
}));

// Write streams: counts, positions and flags.
var out = scratch.file('out');
var ws = fs.createWriteStream(out);
ws.on('open', common.mustCall(function(fd) { common.equal(typeof fd, 'number'); }));
ws.write('abc');
ws.write(new Buffer('def'));
ws.end('g', common.mustCall(function() {
  common.equal(ws.bytesWritten, 7);
}));
ws.on('close', common.mustCall(function() {
  common.equal(fs.readFileSync(out, 'utf8'), 'abcdefg');
  var patch = fs.createWriteStream(out, { flags: 'r+', start: 2 });
  patch.end('XY');
  patch.on('close', common.mustCall(function() {
    common.equal(fs.readFileSync(out, 'utf8'), 'abXYefg');
    var tail = fs.WriteStream(out, { flags: 'a' });
    tail.end('!');
    tail.on('close', common.mustCall(function() {
      common.equal(fs.readFileSync(out, 'utf8'), 'abXYefg!');
    }));
  }));
}));

var refused = fs.createWriteStream(scratch.file('refused'), { flags: 'wx' });
refused.on('open', function() {
  refused.on('error', common.mustCall(function(err) {
    common.equal(err.message, 'Invalid data');
  }));
  refused._write('not a buffer', 'utf8', function() {});
  refused.destroy();
  fs.createWriteStream(scratch.file('refused'), { flags: 'wx' })
      .on('error', common.mustCall(function(err) {
        common.equal(err.code, 'EEXIST');
      }));
});

// A write stream on a descriptor, then a synchronous one.
var sfd = fs.openSync(scratch.file('sync'), 'w');
var sync = new fs.SyncWriteStream(sfd, { autoClose: false });
common.equal(sync.writable, true);
common.equal(sync.readable, false);
common.equal(sync.write('héllo '), true);
sync.write(new Buffer('wor'));
sync.write('6c64', 'hex', common.mustCall());
common.throws(function() { sync.write('x', 5); }, 'bad arg', Error);
sync.on('close', common.mustCall());
sync.end();
common.equal(sync.fd, null);
fs.writeSync(sfd, '!');
fs.closeSync(sfd);
common.equal(fs.readFileSync(scratch.file('sync'), 'utf8'), 'héllo world!');
