// pipeline: data flows to the end, and a failure or destroy anywhere tears down the rest.
var common = require('../../common');
var stream = require('stream');

function source(chunks) {
  return new stream.Readable({
    read: function() { this.push(chunks.length ? chunks.shift() : null); }
  });
}
function collector(into) {
  return new stream.Writable({
    write: function(chunk, encoding, cb) { into.push(String(chunk)); cb(); }
  });
}
function upper() {
  return new stream.Transform({
    transform: function(chunk, encoding, cb) { cb(null, String(chunk).toUpperCase()); }
  });
}
function stalled() {
  return new stream.Readable({ read: function() {} });
}

// The whole way through.
var got = [];
var last = collector(got);
common.equal(stream.pipeline(source(['a', 'b']), upper(), last, common.mustCall(function(err) {
  common.equal(err, undefined);
  common.deepEqual(got, ['A', 'B']);
})), last);

// Each case breaks one stream of three and checks what reaches the callback and which of
// the others end up destroyed.
[['source errors', 0, function(s) { s.emit('error', new Error('src')); }, 'src'],
 ['middle errors', 1, function(s) { s.emit('error', new Error('mid')); }, 'mid'],
 ['destination errors', 2, function(s) { s.emit('error', new Error('dst')); }, 'dst'],
 ['source destroyed', 0, function(s) { s.destroy(); }, 'ERR_STREAM_PREMATURE_CLOSE'],
 ['destination destroyed', 2, function(s) { s.destroy(); }, 'ERR_STREAM_PREMATURE_CLOSE'],
 ['destination destroyed with an error', 2, function(s) { s.destroy(new Error('gone')); },
  'gone'],
].forEach(function(c) {
  var streams = [stalled(), upper(), collector([])];
  stream.pipeline(streams[0], streams[1], streams[2], common.mustCall(function(err) {
    common.ok(err, c[0] + ': an error');
    common.equal(err.code || err.message, c[3], c[0]);
    setImmediate(function() {
      streams.forEach(function(s, i) {
        common.equal(s.destroyed, true, c[0] + ': stream ' + i + ' destroyed');
      });
    });
  }));
  setImmediate(function() { c[2](streams[c[1]]); });
});

// An array of streams, and a callback that is not a function.
stream.pipeline([source(['x']), collector([])], common.mustCall(function(err) {
  common.equal(err, undefined);
}));
common.throws(function() { stream.pipeline(source([]), collector([])); },
              /must be a callback/, TypeError);
common.throws(function() { stream.pipeline(source([]), function() {}); },
              /at least two streams/, TypeError);

// The promise forms.
var promised = [];
stream.promises.pipeline(source(['p']), upper(), collector(promised)).then(common.mustCall(
  function() { common.deepEqual(promised, ['P']); }));
var broken = stalled();
stream.promises.pipeline(broken, collector([])).catch(common.mustCall(function(err) {
  common.equal(err.message, 'late');
}));
setImmediate(function() { broken.emit('error', new Error('late')); });
var done = source([]);
stream.promises.finished(done).then(common.mustCall());
done.resume();

// A compression stream in a failing pipeline is destroyed: its zlib state freed, 'close' said.
var zlib = require('zlib');
var gzip = zlib.createGzip();
var feeding = stalled();
gzip.on('close', common.mustCall());
stream.pipeline(feeding, gzip, collector([]), common.mustCall(function(err) {
  common.equal(err.message, 'feed failed');
  common.equal(gzip._closed, true);
}));
setImmediate(function() { feeding.emit('error', new Error('feed failed')); });
