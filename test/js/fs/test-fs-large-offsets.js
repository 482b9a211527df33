// Positions and sizes beyond 32 bits, on a sparse file: they reach the system intact, both
// directly and through the thread pool, and the file's size comes back exact. Offsets and
// lengths into a buffer are not cut to 32 bits either: past the buffer they are refused.
var common = require('../../common');
var scratch = require('./scratch');
var binding = process.binding('fs');
var constants = process.binding('constants');

function Stats() {
  this.args = Array.prototype.slice.call(arguments);
}
binding.FSInitialize(Stats);

var GiB = 1024 * 1024 * 1024;
var fd = binding.open(scratch.file('sparse'),
                      constants.O_CREAT | constants.O_RDWR | constants.O_TRUNC, 420);

function readAt(position, length) {
  var buf = new Buffer(length);
  var n = binding.read(fd, buf, 0, length, position);
  return buf.toString('binary', 0, n);
}

// [position, text]: past 2^31, at 2^32, just below 2^33, and far past 2^40.
var cases = [[2 * GiB + 1, 'a'], [4 * GiB, 'bc'], [8 * GiB - 3, 'def'], [1024 * GiB + 5, 'gh']];
cases.forEach(function(c) {
  common.equal(binding.writeBuffer(fd, new Buffer(c[1]), 0, c[1].length, c[0]), c[1].length);
});
cases.forEach(function(c) {
  common.equal(readAt(c[0] - 1, c[1].length + 1), '\0' + c[1], 'at ' + c[0]);
});
// Nothing wrapped round to the start of the file.
common.equal(readAt(0, 8), '\0\0\0\0\0\0\0\0');
common.equal(binding.fstat(fd).args[8], 1024 * GiB + 7);

binding.ftruncate(fd, 4 * GiB + 1);
common.equal(binding.fstat(fd).args[8], 4 * GiB + 1);
common.equal(readAt(4 * GiB, 4), 'b');

// The same through the thread pool.
var position = 6 * GiB + 7;
var req = new binding.FSReqWrap();
req.oncomplete = common.mustCall(function(err, written) {
  common.equal(err, null);
  common.equal(written, 3);
  var buf = new Buffer(5);
  var again = new binding.FSReqWrap();
  again.oncomplete = common.mustCall(function(err, n) {
    common.equal(err, null);
    common.equal(buf.toString('hex', 0, n), '0078797a');
    var stat = new binding.FSReqWrap();
    stat.oncomplete = common.mustCall(function(err, stats) {
      common.equal(err, null);
      common.equal(stats.args[8], position + 3);
      binding.close(fd);
    });
    binding.fstat(fd, stat);
  });
  binding.read(fd, buf, 0, 5, position - 1, again);
});
binding.writeBuffer(fd, new Buffer('xyz'), 0, 3, position, req);

// [call, message]: 2^32 + 1 would be 1 if it were cut to 32 bits.
var small = new Buffer(16);
[[function() { binding.read(fd, small, 0, 4 * GiB + 1, 0); }, 'Length extends beyond buffer'],
 [function() { binding.read(fd, small, 4 * GiB + 1, 1, 0); }, 'Offset is out of bounds'],
 [function() { binding.writeBuffer(fd, small, 4 * GiB + 1, 1, 0); }, 'offset out of bounds'],
 [function() { binding.writeBuffer(fd, small, 0, 4 * GiB + 1, 0); }, 'length out of bounds'],
 [function() { binding.writeBuffer(fd, small, 8, 9, 0); }, 'off + len > buffer.length'],
 [function() { binding.read(fd, small, -1, 1, 0); }, 'Offset is out of bounds'],
].forEach(function(c) {
  common.throws(c[0], c[1]);
});
