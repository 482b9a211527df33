// Readable: the high-water mark and read(n) in paused, flowing and object mode.
var common = require('../../common');
var Readable = require('stream').Readable;

// The mark: truthy or 0 is kept (truncated), anything else gives the default.
[[undefined, false, 16384], [null, false, 16384], [0, false, 0], [3.7, false, 3],
 [undefined, true, 16], [0, true, 0], [100, true, 100], ['20', false, 20]].forEach(function(c) {
  var r = new Readable({ highWaterMark: c[0], objectMode: c[1] });
  common.equal(r._readableState.highWaterMark, c[2], 'mark ' + c[0] + ' object ' + c[1]);
});

// Large reads raise the mark to the next power of two, up to 8 MiB.
[[100000, 131072], [16385, 32768], [8388608, 8388608], [20000000, 8388608]].forEach(function(c) {
  var r = new Readable();
  r._read = function() {};
  r.read(c[0]);
  common.equal(r._readableState.highWaterMark, c[1], 'read(' + c[0] + ')');
});

// A paused stream with three queued chunks ('ab', 'cde', 'f') and the end pushed.
function queued(options) {
  var r = new Readable(options);
  r._read = function() {};
  ['ab', 'cde', 'f'].forEach(function(s) { r.push(new Buffer(s)); });
  r.push(null);
  return r;
}

function show(v) {
  return v === null ? null : Buffer.isBuffer(v) ? v.toString() : v;
}

// Each case: the reads in order and what each returns.
[
  [[undefined], ['abcdef']],                 // paused: everything at once
  [[1, 1, 1, 1, 1, 1, 1], ['a', 'b', 'c', 'd', 'e', 'f', null]],
  [[2, 3, 1], ['ab', 'cde', 'f']],           // exactly the first chunk each time
  [[4, 2], ['abcd', 'ef']],                  // spanning chunks, then the rest
  [[10], ['abcdef']],                        // more than there is, after the end
  [[0, 0], [null, null]],
  [[-1, 'x', NaN], [null, 'abcdef', null]],  // a non-number reads everything
].forEach(function(c) {
  var r = queued();
  var got = c[0].map(function(n) { return show(r.read(n)); });
  common.deepEqual(got, c[1], 'reads ' + JSON.stringify(c[0]));
  var taken = c[1].filter(function(v) { return v !== null; }).join('').length;
  common.equal(r._readableState.length, 6 - taken, 'left queued');
});

// Not enough data before the end: null, and a 'readable' is owed.
(function() {
  var r = new Readable();
  r._read = function() {};
  r.push(new Buffer('abc'));
  common.equal(r.read(5), null);
  common.equal(r._readableState.needReadable, true);
  common.equal(r.read(3).toString(), 'abc');
})();

// Flowing: read() without a size returns only the first queued chunk.
(function() {
  var r = queued();
  r._readableState.flowing = true;
  common.equal(show(r.read()), 'ab');
  common.equal(show(r.read()), 'cde');
})();

// Object mode: one item per read whatever n is; 0 reads nothing; undefined is an item.
(function() {
  var r = new Readable({ objectMode: true });
  r._read = function() {};
  [{ a: 1 }, 'two', undefined, 0, false].forEach(function(v) { r.push(v); });
  common.equal(r._readableState.length, 5);
  common.equal(r.read(0), null);
  common.deepEqual(r.read(100), { a: 1 });
  common.equal(r.read(), 'two');
  common.equal(r.read(1), undefined);
  common.equal(r._readableState.length, 2);
  common.equal(r.read(), 0);
  common.equal(r.read(), false);
  common.equal(r._readableState.length, 0);
})();

// _fromList is the extraction itself.
(function() {
  var state = { buffer: [new Buffer('xy'), new Buffer('z')], length: 3 };
  common.equal(Readable._fromList(2, state).toString(), 'xy');
  common.equal(state.buffer.length, 1);
})();

// A synchronous _read is called with the mark and its pushes are returned at once.
(function() {
  var sizes = [];
  var r = new Readable({ highWaterMark: 10 });
  r._read = function(n) {
    sizes.push(n);
    this.push(new Buffer('0123456789'));
  };
  common.equal(r.read(4).toString(), '0123');
  common.deepEqual(sizes, [10]);
})();

// No _read implementation: 'error' with "not implemented".
(function() {
  var r = new Readable();
  r.on('error', common.mustCall(function(e) { common.equal(e.message, 'not implemented'); }));
  r.read(1);
})();
