// Round-robin in the master: connections made one after another alternate between the
// workers, many at once are all answered by both, a worker whose server closed gets no more,
// and local sockets are shared the same way.
'use strict';
var common = require('../../common');
var cluster = require('cluster');
var fs = require('fs');
var path = require('path');
var h = require(path.join(common.fixturesDir, 'cluster', 'helpers'));

common.equal(cluster.isMaster, true);
common.equal(cluster.isWorker, false);
common.equal(cluster.schedulingPolicy, cluster.SCHED_RR);

cluster.setupMaster({ exec: path.join(common.fixturesDir, 'cluster', 'tcp-worker.js') });

function alternates(answers) {
  for (var i = 1; i < answers.length; i++)
    if (answers[i] === answers[i - 1]) return false;
  return true;
}

// Starts two workers with env; calls back with them and the address they report.
function pair(env, cb) {
  var workers = [cluster.fork(env), cluster.fork(env)];
  var reports = [];
  workers.forEach(function(worker) {
    h.when(worker, 'port', function(m) {
      common.equal(m.shared, false);  // the worker holds no listening socket of its own
      reports.push(m.port);
      if (reports.length === 2) {
        common.equal(reports[0], reports[1]);
        cb(workers, reports[0]);
      }
    });
  });
}

pair({}, function(workers, port) {
  h.sequence(port, 10, function(answers) {
    common.ok(alternates(answers), 'alternating: ' + answers);
    common.deepEqual(Object.keys(h.count(answers)).sort(), ['1', '2']);

    h.parallel(port, 200, function(answers) {
      var counts = h.count(answers);
      common.equal(counts[''], undefined, 'every connection answered');
      common.ok(counts['1'] > 0 && counts['2'] > 0, 'both served: ' + JSON.stringify(counts));

      // Closed in worker 1: the master stops handing it connections, worker 1 stays up.
      workers[0].send('close');
      h.when(workers[0], 'closed', function() {
        h.sequence(port, 6, function(answers) {
          common.deepEqual(answers, ['2', '2', '2', '2', '2', '2']);
          common.equal(workers[0].isDead(), false);
          cluster.disconnect(common.mustCall(pipes));
        });
      });
    });
  });
});

function pipes() {
  fs.mkdirSync(common.tmpDir);
  var pipe = path.join(common.tmpDir, 'cluster.sock');
  pair({ PIPE: pipe }, function(workers, where) {
    common.equal(where, pipe);
    h.sequence(pipe, 6, function(answers) {
      common.ok(alternates(answers), 'alternating: ' + answers);
      common.deepEqual(Object.keys(h.count(answers)).sort(), ['3', '4']);
      cluster.disconnect(common.mustCall(function() {
        common.deepEqual(cluster.workers, {});
        common.equal(fs.existsSync(pipe), false);  // removed with the master's handle
        fs.rmdirSync(common.tmpDir);
      }));
    });
  });
}
