var common = require('../../common');
var EventEmitter = require('events');

var written = [];
var write = process.stderr.write;
process.stderr.write = function(s) { written.push(String(s)); return true; };

function add(e, type, n) {
  for (var i = 0; i < n; i++) e.on(type, function() {});
}

var warning = '(kesh) warning: possible EventEmitter memory leak detected. ' +
              '11 x listeners added. Use emitter.setMaxListeners() to increase limit.\n';
try {
  var e = new EventEmitter();
  add(e, 'x', 10);
  common.equal(written.length, 0, 'ten listeners are fine');
  add(e, 'x', 1);
  common.equal(written.length, 2);
  common.equal(written[0], warning);
  common.ok(/^Trace\n    at /.test(written[1]), 'a stack trace follows: ' + written[1]);
  common.equal(e._events.x.warned, true);
  add(e, 'x', 5);
  common.equal(written.length, 2, 'warned once per event');
  common.equal(EventEmitter.listenerCount(e, 'x'), 16, 'listeners are still added');

  // Another event name warns on its own.
  add(e, 'y', 11);
  common.equal(written.length, 4);
  common.ok(written[2].indexOf('11 y listeners added') !== -1);

  // Limit 0 is unlimited; an instance limit overrides the class default, which may change.
  written = [];
  var z = new EventEmitter();
  z.setMaxListeners(0);
  add(z, 'x', 50);
  var three = new EventEmitter();
  three.setMaxListeners(3);
  add(three, 'x', 3);
  common.equal(written.length, 0);
  add(three, 'x', 1);
  common.ok(written[0].indexOf('4 x listeners added') !== -1);

  written = [];
  EventEmitter.defaultMaxListeners = 1;
  add(new EventEmitter(), 'x', 2);
  common.ok(written[0].indexOf('2 x listeners added') !== -1);
} finally {
  EventEmitter.defaultMaxListeners = 10;
  process.stderr.write = write;
}
