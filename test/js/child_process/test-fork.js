// The message channel of a forked child: order over many messages, the wire format, messages
// split across reads, internal messages, disconnecting.
'use strict';
var common = require('../../common');
var cp = require('child_process');
var path = require('path');

var echo = path.join(common.fixturesDir, 'child_process', 'echo.js');

// 10 000 messages there and back, in order.
(function() {
  var child = cp.fork(echo);
  var count = 10000, next = 0;
  common.equal(child.connected, true);
  child.on('message', function(m) {
    common.deepEqual(m, { n: next, text: 'message \u00e9 ' + next });
    if (++next === count) child.disconnect();
  });
  child.on('disconnect', common.mustCall(function() {
    common.equal(child.connected, false);
    common.equal(child._channel, null);
  }));
  child.on('exit', common.mustCall(function(code) {
    common.equal(code, 0);
    common.equal(next, count);
  }));
  for (var i = 0; i < count; i++) child.send({ n: i, text: 'message \u00e9 ' + i });
})();

// The wire format: one JSON text and a newline per message, either way. A message split
// across two reads, inside a character, arrives once and whole.
(function() {
  var script = 'read line <&3; echo "$line"; ' +
               'printf \'{"s":"\\303\' >&3; sleep 0.2; printf \'\\251"}\\n{"cmd":"KESH_X"}\\n[1]\\n\' >&3';
  var child = cp.spawn('sh', ['-c', script], { stdio: ['ignore', 'pipe', 'inherit', 'ipc'] });
  var out = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', function(d) { out += d; });
  var got = [];
  child.on('message', function(m) { got.push(m); });
  child.on('internalMessage', function(m) { got.push(['internal', m]); });
  child.send({ a: [1, 'two'] });
  child.on('close', common.mustCall(function() {
    common.equal(out, '{"a":[1,"two"]}\n');
    common.deepEqual(got, [{ s: '\u00e9' }, ['internal', { cmd: 'KESH_X' }], [1]]);
    common.equal(child.connected, false);
  }));
})();

// Sending and disconnecting once the channel is gone, and what cannot be sent.
(function() {
  var child = cp.fork(echo);
  common.throws(function() { child.send(undefined); }, 'message cannot be undefined', TypeError);
  common.throws(function() { child.send('x', {}); }, "This handle type can't be sent", TypeError);
  var errors = [];
  child.on('error', function(e) { errors.push(e.message); });
  child.disconnect();
  child.send('late');
  child.disconnect();
  common.deepEqual(errors, ['channel closed', 'IPC channel is already disconnected']);
  child.on('disconnect', common.mustCall());
  child.on('exit', common.mustCall(function(code) { common.equal(code, 0); }));
})();

// The child sees the channel through `process`; its end of the channel closes with the parent's.
(function() {
  var child = cp.fork(path.join(common.fixturesDir, 'child_process', 'channel-child.js'),
                      ['an', 'arg'], { silent: true });
  var out = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', function(d) { out += d; });
  child.on('message', common.mustCall(function(m) {
    common.deepEqual(m, { argv: ['an', 'arg'], connected: true, channelFd: null });
    child.disconnect();
  }));
  child.on('close', common.mustCall(function(code) {
    common.equal(code, 0);
    common.equal(out, 'disconnected\n');
  }));
})();

// A child that sends and exits at once loses nothing it sent.
(function() {
  var child = cp.fork(path.join(common.fixturesDir, 'child_process', 'send-and-go.js'));
  var got = 0;
  child.on('message', function(m) {
    common.equal(m.n, got++);
  });
  child.on('close', common.mustCall(function(code) {
    common.equal(code, 0);
    common.equal(got, 50);
  }));
})();

// Messages that fill exactly one read of the child: the child's loop goes on to its timers.
(function() {
  var bytes = 65536;
  var child = cp.fork(path.join(common.fixturesDir, 'child_process', 'timer-reply.js'), [bytes]);
  var text = new Array(1024 - 3 + 1).join('x');  // 1024 bytes with the quotes and newline
  for (var i = 0; i < bytes / 1024; i++) child.send(text);
  child.on('message', common.mustCall(function(m) {
    common.equal(m, 'answered');
    child.disconnect();
  }));
})();

// Messages sent right before disconnecting still arrive, however many wait to be written.
(function() {
  var child = cp.fork(path.join(common.fixturesDir, 'child_process', 'count-until-disconnect.js'),
                      [], { silent: true });
  var out = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', function(d) { out += d; });
  // Far more than the channel's buffers take before the child starts reading.
  var pad = new Array(100000).join('y');
  for (var i = 0; i < 100; i++) child.send({ n: i, pad: pad });
  child.disconnect();
  child.on('disconnect', common.mustCall());
  child.on('close', common.mustCall(function(code) {
    common.equal(code, 0);
    common.equal(out, '100\n');
  }));
})();

// A disconnect from a listener after a read that completed a split message takes effect.
(function() {
  var script = 'printf \'1\\n{"a"\' >&3; sleep 0.2; printf \':2}\\n\' >&3; read x <&3';
  var child = cp.spawn('sh', ['-c', script], { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] });
  var got = [];
  child.on('message', function(m) {
    got.push(m);
    if (m.a === 2) child.disconnect();
  });
  child.on('disconnect', common.mustCall(function() {
    common.deepEqual(got, [1, { a: 2 }]);
  }));
  child.on('close', common.mustCall());
})();
