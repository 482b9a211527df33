// Shared handles: chosen by the environment or by the property before the first fork, every
// worker listens on the one socket the master bound, and the kernel spreads the connections.
'use strict';
var common = require('../../common');
var cluster = require('cluster');
var cp = require('child_process');
var path = require('path');
var h = require(path.join(common.fixturesDir, 'cluster', 'helpers'));

// The policy a fresh master reads from its environment, and the check of a bad one.
[
  { env: 'none', out: '1' },
  { env: 'rr', out: '2' },
  { env: 'other', out: '2' },
  { env: undefined, out: '2' },
  { env: undefined, set: 3, out: 'Bad cluster.schedulingPolicy: 3' }
].forEach(function(c) {
  var env = {};
  Object.keys(process.env).forEach(function(k) { env[k] = process.env[k]; });
  delete env.KESH_CLUSTER_SCHED_POLICY;
  if (c.env !== undefined) env.KESH_CLUSTER_SCHED_POLICY = c.env;
  var script = "var c = require('cluster');" +
      (c.set ? 'c.schedulingPolicy = ' + c.set + ';' : '') +
      'try { c.setupMaster(); console.log(c.schedulingPolicy); }' +
      'catch (e) { console.log(e.message); }';
  var out = cp.execFileSync(process.execPath, ['-e', script], { env: env });
  common.equal(out.toString().trim(), c.out, 'policy ' + c.env);
});

cluster.schedulingPolicy = cluster.SCHED_NONE;
cluster.setupMaster({ exec: path.join(common.fixturesDir, 'cluster', 'tcp-worker.js') });
cluster.schedulingPolicy = cluster.SCHED_RR;  // frozen by the first call
cluster.setupMaster();

var workers = [cluster.fork(), cluster.fork()];
var ports = [];
workers.forEach(function(worker) {
  h.when(worker, 'port', function(m) {
    common.equal(m.shared, true);  // a listening socket of its own
    ports.push(m.port);
    if (ports.length === 2) serve();
  });
});

function serve() {
  common.equal(ports[0], ports[1]);
  h.parallel(ports[0], 100, function(answers) {
    var counts = h.count(answers);
    common.equal(counts[''], undefined, 'every connection answered');
    common.equal((counts['1'] || 0) + (counts['2'] || 0), 100);
    cluster.disconnect(common.mustCall(function() {
      common.deepEqual(cluster.workers, {});
    }));
  });
}
