// A server closed before the master answered its request never listens: no 'listening', and
// nothing accepts on its port.
'use strict';
var common = require('../../common');
var cluster = require('cluster');
var net = require('net');
var path = require('path');
var h = require(path.join(common.fixturesDir, 'cluster', 'helpers'));

h.alsoShared(__filename);

cluster.setupMaster({ exec: path.join(common.fixturesDir, 'cluster', 'close-early-worker.js') });
cluster.on('listening', common.mustCall(null, 0));

var free = net.createServer().listen(0, '127.0.0.1', function() {
  var port = free.address().port;
  free.close(function() {
    var worker = cluster.fork({ PORT: '' + port });
    worker.on('message', function(m) {
      common.deepEqual(m, { closed: true });
      h.ask(port, common.mustCall(function(answer) {
        common.equal(answer, '');  // refused
        cluster.disconnect(common.mustCall());
      }));
    });
  });
});
