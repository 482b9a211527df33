// Disconnecting every worker at once while each is in the middle of requests: every request
// a worker accepted is answered, every worker ends by itself, and the callback runs once.
'use strict';
var common = require('../../common');
var cluster = require('cluster');
var path = require('path');
var h = require(path.join(common.fixturesDir, 'cluster', 'helpers'));

h.alsoShared(__filename);

var count = 4, requests = 40;
cluster.setupMaster({ exec: path.join(common.fixturesDir, 'cluster', 'tcp-worker.js') });

var workers = [];
var ready = 0, serving = 0;
for (var i = 0; i < count; i++) {
  var worker = cluster.fork({ DELAY: '300', TELL: '1' });
  workers.push(worker);
  worker.on('message', onmessage);
  worker.on('exit', common.mustCall(function(code, signal) {
    common.equal(code, 0);
    common.equal(signal, null);
    common.equal(this.suicide, true);
  }));
}

var port;
function onmessage(m) {
  if (m.port) {
    port = m.port;
    if (++ready === count) start();
  } else if (m.serving) {
    // All accepted and none answered yet.
    if (++serving === requests) cluster.disconnect(common.mustCall(gone));
  }
}

var answers = null;
function start() {
  h.parallel(port, requests, function(a) { answers = a; });
}

function gone() {
  common.deepEqual(cluster.workers, {});
  setImmediate(function() {
    workers.forEach(function(worker) {
      common.equal(worker.state, 'dead');
    });
  });
  common.ok(answers !== null, 'answered before the last worker ended');
  var counts = h.count(answers);
  common.equal(counts[''], undefined, 'every request answered: ' + JSON.stringify(counts));
  common.equal(answers.length, requests);
  // The master's listening socket is gone with the last worker.
  h.ask(port, common.mustCall(function(answer) {
    common.equal(answer, '');
  }));
}
