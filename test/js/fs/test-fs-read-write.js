// Reads and writes with positions, in every argument form of the module.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');

var file = scratch.file('rw');
var fd = fs.openSync(file, 'w+');

// Synchronous forms.
common.equal(fs.writeSync(fd, 'hello world'), 11);
common.equal(fs.writeSync(fd, new Buffer('HE'), 0, 2, 0), 2, 'buffer at a position');
common.equal(fs.writeSync(fd, '!!'), 2, 'the current position was not moved');
common.equal(fs.writeSync(fd, '4c4c', 2, 'hex'), 2, 'string at a position, in an encoding');
common.equal(fs.writeSync(fd, 77, 13), 2, 'other data as its string');
common.equal(fs.readFileSync(file, 'utf8'), 'HELLo world!!77');
var buf = new Buffer(5);
common.equal(fs.readSync(fd, buf, 0, 5, 6), 5);
common.equal(buf.toString(), 'world');
common.deepEqual(fs.readSync(fd, 3, 0, 'utf8'), ['HEL', 3], 'the older form');
common.deepEqual(fs.readSync(fd, 4, 100, 'utf8'), ['', 0], 'past the end');
common.throws(function() { fs.readSync(fd, 3, 0, 'klingon'); }, 'Unknown encoding: klingon');

// Asynchronous forms, one after another.
var steps = [
  function(next) {
    var data = new Buffer('abc');
    fs.write(fd, data, 0, 3, 0, common.mustCall(function(err, written, buffer) {
      common.equal(err, null);
      common.equal(written, 3);
      common.equal(buffer, data);
      next();
    }));
  },
  function(next) {
    fs.write(fd, new Buffer('xyz'), 1, 2, common.mustCall(function(err, written) {
      common.equal(written, 2, 'a function as position writes at the current one');
      common.equal(fs.readFileSync(file, 'utf8'), 'abcLo world!!yz');
      next();
    }));
  },
  function(next) {
    fs.write(fd, 'ABC', common.mustCall(function(err, written, data) {
      common.equal(written, 3);
      common.equal(data, 'ABC');
      next();
    }));
  },
  function(next) {
    fs.write(fd, 'Q', 4, common.mustCall(function(err, written) {
      common.equal(written, 1);
      next();
    }));
  },
  function(next) {
    fs.write(fd, '5a5a', 5, 'hex', common.mustCall(function(err, written) {
      common.equal(written, 2);
      common.equal(fs.readFileSync(file, 'utf8'), 'abcLQZZorld!!yzABC');
      next();
    }));
  },
  function(next) {
    var into = new Buffer(10);
    into.fill(0);
    fs.read(fd, into, 2, 3, 8, common.mustCall(function(err, bytesRead, buffer) {
      common.equal(bytesRead, 3);
      common.equal(buffer, into);
      common.equal(into.toString('utf8', 2, 5), 'rld');
      next();
    }));
  },
  function(next) {
    fs.read(fd, 5, 0, 'utf8', common.mustCall(function(err, text, bytesRead) {
      common.equal(text, 'abcLQ');
      common.equal(bytesRead, 5);
      next();
    }));
  },
  function(next) {
    fs.read(fd, new Buffer(4), 0, 4, 1000, common.mustCall(function(err, bytesRead) {
      common.equal(err, null);
      common.equal(bytesRead, 0);
      next();
    }));
  },
  function(next) {
    fs.ftruncate(fd, 3, common.mustCall(function(err) {
      common.equal(err, null);
      common.equal(fs.fstatSync(fd).size, 3);
      fs.fsync(fd, common.mustCall(function(err) {
        common.equal(err, null);
        fs.fdatasync(fd, common.mustCall(next));
      }));
    }));
  },
  function(next) {
    fs.truncate(file, common.mustCall(function(err) {
      common.equal(err, null);
      common.equal(fs.statSync(file).size, 0, 'the length defaults to 0');
      fs.truncate(scratch.file('missing'), 1, common.mustCall(function(err) {
        common.equal(err.code, 'ENOENT');
        next();
      }));
    }));
  },
  function(next) {
    fs.writeSync(fd, '123456', 0);
    fs.truncateSync(file, 4);
    common.equal(fs.readFileSync(file, 'utf8'), '1234');
    fs.truncateSync(fd, 2);
    common.equal(fs.readFileSync(file, 'utf8'), '12');
    fs.close(fd, common.mustCall(function(err) {
      common.equal(err, null);
      common.throws(function() { fs.writeSync(fd, 'x'); }, /^EBADF, /);
      next();
    }));
  },
];
(function run() {
  var step = steps.shift();
  if (step) step(run);
})();
