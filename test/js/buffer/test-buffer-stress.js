// Many buffers made, sliced, converted and dropped while collections run: every live buffer
// keeps its own bytes (catches freed or wrongly shared memory; run it in the sanitizer build).
var common = require('../../common');
var collect = process.binding('test_wrap').collect;

var seed = 12345;
function random(n) {
  seed = (seed * 1103515245 + 12345) & 0x7fffffff;
  return seed % n;
}

// Each entry: a buffer (or slice) and the tag its bytes were filled from.
var live = [];
function pattern(tag, i) { return (tag * 31 + i * 7) & 255; }

function make(tag) {
  var kind = random(5);
  var size = kind === 0 ? 1 + random(16) : kind === 1 ? 1 + random(4096) :
             kind === 2 ? 4097 + random(60000) : 1 + random(300);
  var buf;
  if (kind === 3) {
    var text = '';
    for (var k = 0; k < size; k++) text += String.fromCharCode(pattern(tag, k));
    buf = new Buffer(text, 'binary');
  } else if (kind === 4) {
    buf = new (require('buffer').SlowBuffer)(size);
  } else {
    buf = new Buffer(size);
  }
  if (kind !== 3)
    for (var i = 0; i < size; i++) buf[i] = pattern(tag, i);
  return { buf: buf, tag: tag, start: 0 };
}

function check(entry) {
  var buf = entry.buf;
  for (var i = 0; i < buf.length; i++) {
    if (buf[i] !== pattern(entry.tag, entry.start + i))
      common.fail('tag ' + entry.tag + ' byte ' + i + ' changed');
  }
}

for (var round = 0; round < 4000; round++) {
  var entry = make(round);
  live.push(entry);
  if (random(3) === 0 && entry.buf.length > 2) {
    // Keep a slice and drop the original: the slice must keep the memory alive.
    var from = random(entry.buf.length);
    var slice = entry.buf.slice(from, from + random(entry.buf.length));
    live[live.length - 1] = { buf: slice, tag: entry.tag, start: from };
  }
  if (random(4) === 0) {
    // Conversions read through whatever memory the buffer has.
    var e = live[random(live.length)];
    var copy = new Buffer(e.buf.toString('base64'), 'base64');
    common.ok(copy.equals(e.buf), 'base64 copy of tag ' + e.tag);
    common.equal(new Buffer(e.buf.toString('hex'), 'hex').length, e.buf.length);
  }
  if (live.length > 64) {
    var dropped = live.splice(random(live.length), 1)[0];
    check(dropped);
  }
  if (round % 500 === 0) {
    collect();
    live.forEach(check);
  }
}
collect();
live.forEach(check);
