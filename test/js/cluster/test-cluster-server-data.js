// Data a server offers when it asks the master for its socket: the first worker's is kept and
// given to every worker that listens on the same address.
'use strict';
var common = require('../../common');
var cluster = require('cluster');
var path = require('path');
var h = require(path.join(common.fixturesDir, 'cluster', 'helpers'));

h.alsoShared(__filename);

cluster.setupMaster({ exec: path.join(common.fixturesDir, 'cluster', 'data-worker.js') });

var first = cluster.fork({ PORT: '0' });
h.when(first, 'data', common.mustCall(function(m) {
  common.deepEqual(m.data, { from: 1 });
  var second = cluster.fork({ PORT: '0' });
  h.when(second, 'data', common.mustCall(function(m) {
    common.deepEqual(m.data, { from: 1 });
    cluster.disconnect(common.mustCall());
  }));
}));
