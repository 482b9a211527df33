// Readable: chunk validation and errors, 'readable' and 'end' timing, unshift, flowing
// delivery straight from push, pause and resume.
var common = require('../../common');
var Readable = require('stream').Readable;

function source(options) {
  var r = new Readable(options);
  r._read = function() {};
  return r;
}

function expectError(r, message, type) {
  r.on('error', common.mustCall(function(e) {
    common.equal(e.message, message);
    if (type) common.ok(e instanceof type);
  }));
}

// Invalid chunks, data after the end, unshift after 'end'.
(function() {
  var r = source();
  expectError(r, 'Invalid non-string/buffer chunk', TypeError);
  r.push(5);
  common.equal(r._readableState.length, 0);

  var ended = source();
  expectError(ended, 'stream.push() after EOF');
  ended.push(null);
  ended.push(new Buffer('late'));
  common.equal(ended._readableState.length, 0);

  var afterEnd = source();
  afterEnd.on('end', common.mustCall(function() {
    expectError(afterEnd, 'stream.unshift() after end event');
    afterEnd.unshift(new Buffer('late'));
  }));
  afterEnd.push(null);
  afterEnd.resume();
})();

// Empty strings queue nothing; push answers whether more data is wanted.
(function() {
  var r = source({ highWaterMark: 4 });
  r._readableState.reading = true;
  common.equal(r.push(''), true);
  common.equal(r._readableState.reading, false);
  common.equal(r._readableState.length, 0);
  common.equal(r.push(new Buffer('abc')), true);
  common.equal(r.push(new Buffer('de')), false);
  r.push(null);
  common.equal(r.push(null), false);
})();

// 'readable' is never emitted inside a synchronous _read; 'end' comes on a later tick than
// the read that found it, after all data.
(function() {
  var events = [];
  var r = new Readable();
  var inRead = false;
  var pushed = 0;
  r._read = function() {
    inRead = true;
    if (pushed++ < 2) this.push(new Buffer('x'));
    else this.push(null);
    inRead = false;
  };
  r.on('readable', function() {
    common.ok(!inRead);
    var chunk;
    while ((chunk = r.read()) !== null) data += chunk;
    events.push('readable');
  });
  var data = '';
  r.on('end', common.mustCall(function() {
    events.push('end');
    common.equal(r.readable, false);
    common.equal(data, 'xx');
    common.equal(events[events.length - 2], 'readable');
  }));
})();

// An unshift before the end is emitted puts data back and holds 'end' until it is read.
(function() {
  var r = source();
  r.push(new Buffer('ab'));
  r.push(null);
  common.equal(r.read().toString(), 'ab');
  r.unshift(new Buffer('b'));
  var ended = false;
  r.on('end', function() { ended = true; });
  setImmediate(common.mustCall(function() {
    common.equal(ended, false);
    common.equal(r.read().toString(), 'b');
    setImmediate(common.mustCall(function() { common.equal(ended, true); }));
  }));
})();

// A 'readable' listener added while data is queued and a _read outstanding gets the event
// without another _read.
(function() {
  var reads = 0;
  var r = new Readable();
  r._read = function() { reads++; };
  r.read(0);
  common.equal(reads, 1);
  r.unshift(new Buffer('queued'));
  r.on('readable', common.mustCall(function() {
    common.equal(reads, 1);
    common.equal(r.read().toString(), 'queued');
  }));
})();

// Flowing: pushes outside _read go straight out as 'data'; pause stops the flow and
// resume restarts it on a later tick.
(function() {
  var r = source();
  var got = [];
  r.on('data', function(d) { got.push(d.toString()); });
  common.equal(r._readableState.flowing, true);
  setImmediate(function() {
    r.push(new Buffer('direct'));
    common.deepEqual(got, ['direct']);
    common.equal(r._readableState.length, 0);
    r.pause();
    common.equal(r.isPaused(), true);
    r.push(new Buffer('held'));
    common.deepEqual(got, ['direct']);
    r.on('resume', common.mustCall(function() {
      // 'resume' comes first, then the flow delivers what was held.
      common.deepEqual(got, ['direct']);
      process.nextTick(function() { common.deepEqual(got, ['direct', 'held']); });
    }));
    r.resume();
    common.deepEqual(got, ['direct'], 'resume delivers on a later tick');
  });
})();

// Reads at the end queue one 'end' between them, not one tick each; data put back before
// that tick holds the 'end' until it is read.
(function() {
  var realNextTick = process.nextTick;
  var ticks = 0;
  process.nextTick = function(fn) { ticks++; return realNextTick.call(process, fn); };
  var r = source();
  r.push(null);
  ticks = 0;
  for (var i = 0; i < 5; i++) common.equal(r.read(), null);
  r.read(0);
  process.nextTick = realNextTick;
  common.equal(ticks, 1, 'ticks queued by six reads at the end');
  r.on('end', common.mustCall(function() { common.equal(r.readable, false); }));

  var back = source();
  var order = [];
  back.on('end', common.mustCall(function() { order.push('end'); }));
  back.push(null);
  back.read();
  back.unshift(new Buffer('again'));
  process.nextTick(function() {
    common.deepEqual(order, [], "no 'end' while data is queued");
    order.push(back.read().toString());
    common.equal(back.read(), null);
  });
  setImmediate(function() { common.deepEqual(order, ['again', 'end']); });
})();

// 'data' reaches its listeners as emit would deliver it: with the stream as `this`, in order
// for several listeners, and through an emit the stream overrides.
(function() {
  var cases = [
    { name: 'one listener', listeners: 1, override: false },
    { name: 'two listeners', listeners: 2, override: false },
    { name: 'overridden emit', listeners: 1, override: true }
  ];
  cases.forEach(function(c) {
    var r = source();
    var seen = [];
    if (c.override) {
      r.emit = function(type, chunk) {
        if (type === 'data') seen.push('emit data');
        return Readable.prototype.emit.apply(this, arguments);
      };
    }
    for (var i = 0; i < c.listeners; i++) {
      (function(i) {
        r.on('data', function(d) {
          common.equal(this, r, c.name + ': receiver');
          seen.push(i + ':' + d);
        });
      })(i);
    }
    setImmediate(function() {
      r.push(new Buffer('a'));
      r.pause();
      r.push(new Buffer('b'));
      r.resume();
      setImmediate(function() {
        var expected = { 'one listener': ['0:a', '0:b'], 'two listeners': ['0:a', '1:a', '0:b', '1:b'],
                         'overridden emit': ['emit data', '0:a', 'emit data', '0:b'] }[c.name];
        common.deepEqual(seen, expected, c.name);
      });
    });
  });
})();
