// Streams made from option functions instead of subclasses.
var common = require('../../common');
var stream = require('stream');

// Readable({read}) with `this` the stream.
var count = 0;
var source = new stream.Readable({
  read: function() {
    this.push(count < 3 ? String(count++) : null);
  }
});
var got = '';
source.on('data', function(d) { got += d; });
source.on('end', common.mustCall(function() { common.equal(got, '012'); }));

// Writable({write, writev, final}): buffered chunks go through writev, final runs before
// 'finish'.
var events = [];
var sink = new stream.Writable({
  write: function(chunk, encoding, cb) {
    events.push('write ' + chunk);
    setImmediate(cb);
  },
  writev: function(chunks, cb) {
    events.push('writev ' + chunks.map(function(c) { return c.chunk; }).join(','));
    setImmediate(cb);
  },
  final: function(cb) {
    events.push('final');
    setImmediate(cb);
  }
});
sink.on('prefinish', function() { events.push('prefinish'); });
sink.on('finish', common.mustCall(function() {
  events.push('finish');
  common.deepEqual(events, ['write a', 'writev b,c', 'final', 'prefinish', 'finish']);
  common.equal(sink.writableFinished, true);
}));
sink.write('a');
sink.write('b');
sink.write('c');
sink.end();
common.equal(sink.writableEnded, true);
common.equal(sink.writableFinished, false);
common.equal(sink.writableLength, 3);

// A _final error is the stream's error and 'finish' never comes.
var failing = new stream.Writable({
  write: function(chunk, encoding, cb) { cb(); },
  final: function(cb) { cb(new Error('final failed')); }
});
failing.on('error', common.mustCall(function(err) { common.equal(err.message, 'final failed'); }));
failing.on('finish', common.mustCall(null, 0));
failing.end('x');

// Transform({transform, flush}) and Duplex({read, write}).
var upper = new stream.Transform({
  transform: function(chunk, encoding, cb) { cb(null, String(chunk).toUpperCase()); },
  flush: function(cb) { this.push('!'); cb(); }
});
var out = '';
upper.on('data', function(d) { out += d; });
upper.on('end', common.mustCall(function() { common.equal(out, 'AB!'); }));
upper.write('a');
upper.end('b');

var written = [];
var duplex = new stream.Duplex({
  read: function() { this.push('r'); this.push(null); },
  write: function(chunk, encoding, cb) { written.push(String(chunk)); cb(); }
});
duplex.on('data', function(d) { common.equal(String(d), 'r'); });
duplex.on('finish', common.mustCall(function() { common.deepEqual(written, ['w']); }));
duplex.end('w');
common.equal(duplex.writableEnded, true);

// Length and mode getters on the readable side.
var paused = new stream.Readable({ read: function() {}, highWaterMark: 5, objectMode: true });
paused.push(1);
paused.push(2);
common.equal(paused.readableLength, 2);
common.equal(paused.readableHighWaterMark, 5);
common.equal(paused.readableObjectMode, true);
common.equal(paused.readableEnded, false);
common.equal(paused.readableFlowing, null);
