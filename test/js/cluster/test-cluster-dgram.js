// UDP sockets bound in several workers share one socket of the master, whatever the policy
// for TCP: the same port, and every datagram reaches exactly one worker.
'use strict';
var common = require('../../common');
var cluster = require('cluster');
var dgram = require('dgram');
var path = require('path');
var h = require(path.join(common.fixturesDir, 'cluster', 'helpers'));

common.equal(cluster.schedulingPolicy, cluster.SCHED_RR);
cluster.setupMaster({ exec: path.join(common.fixturesDir, 'cluster', 'udp-worker.js') });

var workers = [cluster.fork(), cluster.fork()];
var ports = [];
var got = [];
workers.forEach(function(worker) {
  worker.on('message', function(m) {
    if (m.port) {
      ports.push(m.port);
      if (ports.length === 2) send();
    } else if (m.got) {
      got.push(m.got);
      if (got.length === 20) done();
    }
  });
});

var sender = dgram.createSocket('udp4');
function send() {
  common.equal(ports[0], ports[1]);
  for (var i = 0; i < 20; i++) {
    var b = new Buffer('d' + i);
    sender.send(b, 0, b.length, ports[0], '127.0.0.1');
  }
}

function done() {
  var expected = [];
  for (var i = 0; i < 20; i++) expected.push('d' + i);
  common.deepEqual(got.slice().sort(), expected.sort());
  sender.close();
  cluster.disconnect(common.mustCall(function() {
    common.deepEqual(cluster.workers, {});
  }));
}
