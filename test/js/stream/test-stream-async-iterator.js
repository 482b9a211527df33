// for await over readables: every chunk, errors thrown into the loop, and an early break
// destroying the source.
var common = require('../../common');
var stream = require('stream');

function counter(limit, opts) {
  var n = 0;
  var r = new stream.Readable(Object.assign({
    objectMode: true,
    read: function() {
      var self = this;
      setImmediate(function() { self.push(n < limit ? n++ : null); });
    }
  }, opts));
  return r;
}

async function main() {
  var seen = [];
  for await (var value of counter(5))
    seen.push(value);
  common.deepEqual(seen, [0, 1, 2, 3, 4]);

  // Bytes: the chunks join to what was pushed.
  var parts = ['hel', 'lo', null];
  var text = '';
  for await (var chunk of new stream.Readable({ read: function() { this.push(parts.shift()); } }))
    text += chunk;
  common.equal(text, 'hello');

  // An early break destroys the source, which then reads no more.
  var source = counter(100);
  var destroyed = false;
  source._destroy = function(err, cb) { destroyed = true; cb(err); };
  var taken = [];
  for await (var v of source) {
    taken.push(v);
    if (taken.length === 3)
      break;
  }
  common.deepEqual(taken, [0, 1, 2]);
  common.equal(destroyed, true);
  common.equal(source.destroyed, true);

  // An error of the stream is thrown out of the loop.
  var failing = counter(10);
  var caught = null;
  try {
    for await (var n of failing) {
      if (n === 2)
        failing.destroy(new Error('broken'));
    }
  } catch (err) {
    caught = err;
  }
  common.equal(caught && caught.message, 'broken');

  // Readable.from over sync and async iterables.
  var from = [];
  for await (var f of stream.Readable.from([1, 2, 3]))
    from.push(f);
  async function* gen() { yield 'a'; yield 'b'; }
  var genStream = stream.Readable.from(gen());
  genStream.on('data', function(d) { from.push(d); });
  await stream.promises.finished(genStream);
  common.deepEqual(from, [1, 2, 3, 'a', 'b']);
  return 'done';
}

main().then(common.mustCall(function(result) { common.equal(result, 'done'); }),
            function(err) { process.nextTick(function() { throw err; }); });
