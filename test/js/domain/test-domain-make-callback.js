var common = require('../../common');
var domain = require('domain');
var makeCallback = process.binding('test_wrap').makeCallback;

// Callbacks from the loop enter the receiver's domain, and the next-tick queue enters the
// domain each tick was queued in.
var d = domain.create();
var order = [];
d.run(function() {
  process.nextTick(function() { order.push(['tick', process.domain === d]); });
});
makeCallback({ domain: d }, function(x) {
  order.push(['callback', process.domain === d, domain._stack.length, x]);
}, 7);
order.push(['after', process.domain]);
common.deepEqual(order, [['callback', true, 1, 7], ['tick', true], ['after', undefined]]);

// A disposed domain's callbacks are not called.
var disposed = domain.create();
var written = '';
var write = process.stderr.write;
process.stderr.write = function(s) { written += s; return true; };
try {
  disposed.dispose();
} finally {
  process.stderr.write = write;
}
var called = false;
makeCallback({ domain: disposed }, function() { called = true; });
common.equal(called, false);

// An error thrown by the callback goes to the receiver's domain.
var caught;
var e = domain.create();
e.on('error', function(er) { caught = er; });
makeCallback({ domain: e }, function() { throw new Error('from the loop'); });
common.equal(caught.message, 'from the loop');
common.equal(caught.domain, e);
common.equal(caught.domainThrown, true);
common.deepEqual(domain._stack, []);
