// Native objects behind weak script objects are freed by collection; held ones are not.
var common = require('../../common');
var t = process.binding('test_wrap');

t.collect();
var base = t.liveCount();
var kept = new t.TestWrap();
kept.keep(true);
(function() {
  for (var i = 0; i < 10000; i++) new t.TestWrap();
})();
common.ok(t.liveCount() >= base + 1);
t.collect();
common.equal(t.liveCount(), base + 1, 'only the held wrapper survives');
kept.keep(false);
kept = null;
t.collect();
common.equal(t.liveCount(), base, 'released once weak again');

// Methods check their receiver.
var w = new t.TestWrap();
common.throws(function() { t.TestWrap.prototype.keep.call({}, true); }, 'Illegal invocation',
              TypeError);
common.throws(function() { t.TestWrap(); }, /new/, TypeError);
w.keep(false);

// Subclasses made in script get native objects too.
function Sub() { t.TestWrap.call(this); }
class Derived extends t.TestWrap {}
var d = new Derived();
common.ok(d instanceof t.TestWrap);
d.keep(true);
d.keep(false);
