// Round trips per second over a child's message channel: `ipc.js MODE COUNT [PEER]`.
// MODE "pingpong" sends the next message when the reply to the last one came, "burst" sends
// all of them at once. The child echoes: the runtime's echo.js, or PEER (child_peer) when given.
'use strict';
var cp = require('child_process');
var path = require('path');

var mode = process.argv[2];
var count = +process.argv[3];
var peer = process.argv[4];

var child = peer ?
    cp.spawn(peer, ['echo'], { stdio: ['ignore', 'inherit', 'inherit', 'ipc'] }) :
    cp.fork(path.join(__dirname, 'echo.js'));

var received = 0;
var start = process.hrtime();
child.on('message', function(m) {
  if (m.n !== received) throw new Error('out of order: ' + m.n + ' for ' + received);
  if (++received === count) {
    var t = process.hrtime(start);
    console.log((count / (t[0] + t[1] / 1e9)).toFixed(0) + ' round trips/s');
    child.disconnect();
  } else if (mode === 'pingpong') {
    child.send({ n: received });
  }
});

if (mode === 'pingpong') {
  child.send({ n: 0 });
} else {
  for (var i = 0; i < count; i++) child.send({ n: i });
}
