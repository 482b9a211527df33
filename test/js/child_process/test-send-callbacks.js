// send callbacks: each runs once its message is written (in order, also for messages grouped
// into one write); after disconnect the callback gets the error instead of an 'error' event.
var common = require('../../common');
var fork = require('child_process').fork;
var path = require('path');

var fixtures = path.join(common.fixturesDir, 'child_process');

// Parent side: many messages, most of them held and written together.
var echo = fork(path.join(fixtures, 'echo.js'));
var calls = [];
var received = 0;
for (var i = 0; i < 200; i++) {
  (function(n) {
    echo.send({ n: n }, function(err) {
      common.equal(err, null, 'callback ' + n);
      calls.push(n);
    });
  })(i);
}
echo.on('message', function() {
  if (++received < 200) return;
  common.equal(calls.length, 200, 'every callback ran before the last echo arrived');
  common.ok(calls.every(function(n, i) { return n === i; }), 'callbacks in send order');
  echo.disconnect();
  echo.on('error', common.mustCall(function() {}, 0));
  echo.send({ late: true }, common.mustCall(function(err) {
    common.ok(err instanceof Error);
    common.equal(err.message, 'channel closed');
  }));
  common.throws(function() { echo.send({}, undefined, 'not a function'); }, 'callback must be a function',
                TypeError);
});

// Child side: process.send with callbacks.
var child = fork(path.join(fixtures, 'send-callbacks.js'));
child.on('message', common.mustCall(function(m) {
  if (!m.outcomes) return;
  common.deepEqual(m.outcomes, ['0:ok', '1:ok', '2:ok']);
}, 4));
