// Asynchronous reads give what a blocking read gives whether the data is in the page cache,
// partly in it or not at all, and on descriptors that cannot be read without waiting or not
// at all; the callback never runs before the call and the ticks after it are done, and reads
// and other requests on one descriptor complete in the order they were made.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');
var spawnSync = require('child_process').spawnSync;

var size = 1 << 20;
var data = new Buffer(size);
for (var i = 0; i < size; i++) data[i] = (i * 7 + (i >> 11)) & 0xff;
var file = scratch.file('data');
var fd = fs.openSync(file, 'w');
fs.writeSync(fd, data, 0, size, 0);
fs.fsyncSync(fd);  // clean pages, which the cache may drop
fs.closeSync(fd);

function dd(args) {
  var run = spawnSync('dd', args.concat('status=none'));
  common.equal(run.status, 0, 'dd ' + args.join(' ') + ': ' + run.stderr);
}
// The file's pages leave the page cache; `head` pages of it come back.
function recache(head) {
  dd(['if=' + file, 'iflag=nocache', 'count=0']);
  if (head) dd(['if=' + file, 'of=/dev/null', 'bs=4096', 'count=' + head]);
}

// read(fd, length, position, check(err, n, buffer)): reads into a buffer 3 bytes in, checks
// that nothing around the read changed and that the callback came after the ticks of the call.
function read(fd, length, position, check) {
  var buffer = new Buffer(length + 6);
  buffer.fill(0xee);
  var returned = false, ticked = false;
  fs.read(fd, buffer, 3, length, position, common.mustCall(function(err, n) {
    common.ok(returned && ticked, 'the callback came after the call and its ticks');
    common.equal(buffer[2], 0xee, 'the byte before the read');
    common.equal(buffer[3 + n], 0xee, 'the byte after it');
    check(err, n, buffer.slice(3, 3 + n));
  }));
  returned = true;
  process.nextTick(function() {
    ticked = true;
  });
}

// Each step sets up a cache state, so it starts once the one before has completed.
var steps = [];
function next() {
  if (steps.length) steps.shift()();
}
process.nextTick(next);

function expectData(at, count, label) {
  return function(err, n, got) {
    common.equal(err, null, label);
    common.equal(n, count, label + ': bytes read');
    common.ok(got.equals(data.slice(at, at + count)), label + ': bytes');
  };
}

// Positioned reads of a cached file: whole, short at the end, past the end, empty.
steps.push(function() {
  recache(size / 4096);
  var fd = fs.openSync(file, 'r');
  var cases = [
    [0, 100, 100],
    [12345, 65536, 65536],
    [size - 10, 100, 10],
    [size, 100, 0],
    [size + 5000, 10, 0],
    [500, 0, 0]
  ];
  var pending = cases.length;
  cases.forEach(function(c) {
    read(fd, c[1], c[0], function(err, n, got) {
      expectData(c[0], c[2], 'read ' + c[1] + ' at ' + c[0])(err, n, got);
      if (--pending === 0) {
        fs.closeSync(fd);
        next();
      }
    });
  });
});

// Reads at the current position made all at once, each in the cache state of the table, then
// a close made right after them.
[['cached', size / 4096], ['partly cached', 1], ['not cached', 0]].forEach(function(state) {
  steps.push(function() {
    recache(state[1]);
    var fd = fs.openSync(file, 'r');
    var piece = 300000;
    var order = [];
    for (var at = 0; at <= size; at += piece) {
      read(fd, piece, null, (function(at) {
        return function(err, n, got) {
          order.push(at);
          expectData(at, Math.min(piece, size - at), state[0] + ', read at ' + at)(err, n, got);
        };
      })(at));
    }
    fs.close(fd, common.mustCall(function(err) {
      common.equal(err, null, state[0] + ': close');
      common.deepEqual(order, [0, 300000, 600000, 900000], state[0] + ': reads before the close');
      next();
    }));
  });
});

// A read larger than what is cached at its start gets the rest too.
steps.push(function() {
  recache(1);
  var fd = fs.openSync(file, 'r');
  read(fd, size, 0, function(err, n, got) {
    expectData(0, size, 'partly cached, one read')(err, n, got);
    fs.closeSync(fd);
    next();
  });
});

// Descriptors that fail, and devices.
(function() {
  var dir = fs.openSync(scratch.dir, 'r');
  var closed = fs.openSync(file, 'r');
  fs.closeSync(closed);
  var writeOnly = fs.openSync(scratch.file('write-only'), 'w');
  var zero = fs.openSync('/dev/zero', 'r');
  var nul = fs.openSync('/dev/null', 'r');
  var cases = [
    ['a directory', dir, 'EISDIR'],
    ['a closed descriptor', closed, 'EBADF'],
    ['a write-only descriptor', writeOnly, 'EBADF'],
    ['/dev/zero', zero, null, 4096],
    ['/dev/null', nul, null, 0]
  ];
  cases.forEach(function(c) {
    read(c[1], 4096, null, function(err, n, got) {
      if (c[2]) {
        common.ok(err instanceof Error, c[0] + ': an error');
        common.equal(err.code, c[2], c[0] + ': code');
        common.equal(n, 0, c[0] + ': nothing read');
      } else {
        common.equal(err, null, c[0]);
        common.equal(n, c[3], c[0] + ': bytes read');
        for (var i = 0; i < n; i++) if (got[i] !== 0) common.fail(c[0] + ': byte ' + i);
      }
      if (c[1] !== closed) fs.closeSync(c[1]);
    });
  });
})();

// A pipe: what is waiting is read without waiting for more; an empty pipe's read completes
// once data comes.
(function() {
  var fifo = scratch.file('fifo');
  common.equal(spawnSync('mkfifo', [fifo]).status, 0, 'mkfifo');
  var fd = fs.openSync(fifo, 'r+');  // both ends: opening does not wait for a peer
  fs.writeSync(fd, 'early');
  read(fd, 16, null, function(err, n, got) {
    common.equal(err, null, 'pipe with data');
    common.equal(got.toString(), 'early');
    read(fd, 16, null, function(err, n, got) {
      common.equal(err, null, 'empty pipe');
      common.equal(got.toString(), 'late');
      fs.closeSync(fd);
    });
    setTimeout(function() {
      fs.writeSync(fd, 'late');
    }, 20);
  });
})();
