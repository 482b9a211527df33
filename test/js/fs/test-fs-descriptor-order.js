// Asynchronous requests on one descriptor take effect in the order they were made, even
// when the caller does not wait for one before making the next; a request that blocks holds
// up only the requests on its own descriptor.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');
var spawnSync = require('child_process').spawnSync;

// Writes at the current position, then fstat and close, all made at once.
(function() {
  var file = scratch.file('ordered');
  var fd = fs.openSync(file, 'w');
  var pieces = [];
  var done = [];
  for (var i = 0; i < 200; i++) {
    var piece = new Buffer(i + '-' + new Array(1 + i % 37).join('x') + '\n');
    pieces.push(piece);
    fs.write(fd, piece, 0, piece.length, null, (function(i, length) {
      return function(err, written) {
        common.equal(err, null, 'write ' + i);
        common.equal(written, length, 'write ' + i + ' was whole');
        done.push(i);
      };
    })(i, piece.length));
  }
  var expected = Buffer.concat(pieces);
  fs.fstat(fd, common.mustCall(function(err, stats) {
    common.equal(err, null);
    common.equal(stats.size, expected.length, 'fstat came after every write');
  }));
  fs.close(fd, common.mustCall(function(err) {
    common.equal(err, null);
    common.equal(done.length, 200, 'every write completed before the close');
    for (var i = 0; i < done.length; i++) common.equal(done[i], i, 'completion order');
    common.equal(fs.readFileSync(file).toString(), expected.toString(), 'bytes in order');
  }));
})();

// A read waiting on an empty pipe does not hold up a file's reads and writes; data written
// into the pipe later completes it.
(function() {
  var fifo = scratch.file('fifo');
  var made = spawnSync('mkfifo', [fifo]);
  common.equal(made.status, 0, 'mkfifo');
  var pipeFd = fs.openSync(fifo, 'r+');  // both ends: opening does not wait for a peer
  var file = scratch.file('beside');
  var fileFd = fs.openSync(file, 'w+');
  var fileDone = false;

  fs.read(pipeFd, new Buffer(16), 0, 16, null, common.mustCall(function(err, n, buffer) {
    common.equal(err, null);
    common.ok(fileDone, 'the file was served while the pipe read waited');
    common.equal(buffer.toString('utf8', 0, n), 'late');
    fs.closeSync(pipeFd);
  }));

  var data = new Buffer('beside the pipe');
  fs.write(fileFd, data, 0, data.length, 0, common.mustCall(function(err) {
    common.equal(err, null);
    var back = new Buffer(data.length);
    fs.read(fileFd, back, 0, back.length, 0, common.mustCall(function(err, n) {
      common.equal(err, null);
      common.equal(back.toString('utf8', 0, n), 'beside the pipe');
      fileDone = true;
      fs.closeSync(fileFd);
      fs.writeSync(pipeFd, 'late');
    }));
  }));
})();

// Requests made one after another, with pauses long enough for the descriptor's thread to
// leave and come back: every one is served once, in order.
(function() {
  var file = scratch.file('paced');
  var fd = fs.openSync(file, 'w+');
  var expected = '';
  var n = 0;
  function next() {
    if (n === 300) {
      common.equal(fs.readFileSync(file, 'utf8'), expected, 'paced writes in order');
      fs.closeSync(fd);
      return;
    }
    var text = (n++) + ',';
    expected += text;
    fs.write(fd, text, null, 'utf8', common.mustCall(function(err, written) {
      common.equal(err, null);
      common.equal(written, text.length);
      if (n % 7 === 0) setTimeout(next, 1);
      else if (n % 3 === 0) setImmediate(next);
      else next();
    }));
  }
  next();
})();
