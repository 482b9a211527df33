// A worker's life as the master sees it: the events on the worker and on the module in order,
// the states, `suicide`, the table of workers; a worker that exits before listening, one that
// crashes and its replacement, destroy and kill.
'use strict';
var common = require('../../common');
var cluster = require('cluster');
var path = require('path');
var h = require(path.join(common.fixturesDir, 'cluster', 'helpers'));

var fixtures = path.join(common.fixturesDir, 'cluster');
var report = path.join(fixtures, 'report-worker.js');
var tcp = path.join(fixtures, 'tcp-worker.js');

var log = [];
['fork', 'online', 'listening', 'disconnect', 'exit'].forEach(function(name) {
  cluster.on(name, function(worker) {
    log.push('cluster ' + name + ' ' + worker.id);
  });
});

function watch(worker) {
  ['online', 'listening', 'disconnect', 'exit'].forEach(function(name) {
    worker.on(name, function() {
      log.push('worker ' + name + ' ' + worker.id + ' ' + worker.state + ' ' + worker.suicide);
    });
  });
  return worker;
}

function take() {
  var taken = log;
  log = [];
  return taken;
}

// Disconnect and exit may come in either order.
function sameEvents(actual, expected) {
  common.deepEqual(actual.slice().sort(), expected.slice().sort(), 'events ' + actual.join(', '));
}

cluster.setupMaster({ exec: tcp });
var worker = watch(cluster.fork());
common.equal(worker.id, 1);
common.equal(worker.state, 'none');
common.equal(worker.suicide, undefined);
common.equal(cluster.workers[1], worker);

worker.once('exit', common.mustCall(function(code, signal) {
  common.equal(code, 0);
  common.equal(signal, null);
  common.equal(worker.isDead(), true);
  common.equal(worker.isConnected(), false);
  setImmediate(function() {
    var events = take();
    common.deepEqual(events.slice(0, 5), ['cluster fork 1', 'worker online 1 online undefined',
                                          'cluster online 1',
                                          'worker listening 1 listening undefined',
                                          'cluster listening 1']);
    sameEvents(events.slice(5), ['worker disconnect 1 disconnected true', 'cluster disconnect 1',
                                 'worker exit 1 dead true', 'cluster exit 1']);
    common.deepEqual(cluster.workers, {});
    early();
  });
}));
cluster.once('listening', common.mustCall(function(w, address) {
  common.equal(w, worker);
  common.deepEqual(Object.keys(address).sort(), ['address', 'addressType', 'fd', 'port']);
  common.equal(address.fd, undefined);
  common.equal(address.address, '127.0.0.1');
  common.equal(address.addressType, 4);
  common.ok(address.port > 0);
  worker.disconnect();
  common.equal(worker.suicide, true);
}));

// Exits with 3 before it listens: no 'listening', and the table empties.
function early() {
  cluster.setupMaster({ exec: report });
  var worker = watch(cluster.fork({ EXIT_EARLY: '3' }));
  worker.on('exit', common.mustCall(function(code) {
    common.equal(code, 3);
    setImmediate(function() {
      var events = take();
      common.deepEqual(events.slice(0, 3), ['cluster fork 2', 'worker online 2 online undefined',
                                            'cluster online 2']);
      sameEvents(events.slice(3), ['worker disconnect 2 disconnected false', 'cluster disconnect 2',
                                   'worker exit 2 dead false', 'cluster exit 2']);
      common.deepEqual(cluster.workers, {});
      crash();
    });
  }));
}

// One of two workers crashes while holding a connection: that client gets no answer, the
// other worker goes on serving, and a replacement joins it on the same port.
function crash() {
  cluster.setupMaster({ exec: tcp, silent: true });  // the crash's stack stays out of the log
  var env = { DELAY: '10000', TELL: '1' };
  var workers = [cluster.fork(env), cluster.fork(env)];
  var port, ready = 0;
  workers.forEach(function(worker) {
    h.when(worker, 'port', function(m) {
      port = m.port;
      if (++ready < 2) return;
      h.ask(port, common.mustCall(function(answer) {
        common.equal(answer, '');  // the connection died with its worker
      }));
    });
    h.when(worker, 'serving', function() {
      if (worker !== workers[0]) workers.reverse();
      workers[0].send('crash');
      workers[0].on('exit', crashed);
    });
  });
  var crashed = common.mustCall(function(code, signal) {
    common.equal(code, 1);
    common.equal(workers[0].suicide, false);
    cluster.setupMaster({ silent: false });
    var replacement = cluster.fork();
    h.when(replacement, 'port', function(m) {
      common.equal(m.port, port);
      workers[1].kill('SIGKILL');  // the slow one: the replacement serves everything
      workers[1].on('exit', common.mustCall(function(code, signal) {
        common.equal(signal, 'SIGKILL');
        h.sequence(port, 3, function(answers) {
          common.deepEqual(answers, ['' + replacement.id, '' + replacement.id,
                                     '' + replacement.id]);
          destroy(replacement);
        });
      }));
    });
  });
}

// destroy on a connected worker: 'disconnect' first, then the signal; the workers here would
// not end by themselves.
function destroy(previous) {
  previous.disconnect();
  previous.on('exit', function() {
    take();
    cluster.setupMaster({ exec: report });
    var worker = watch(cluster.fork());
    h.when(worker, 'id', function() {
      worker.destroy();
      common.equal(worker.suicide, true);
    });
    worker.on('exit', common.mustCall(function(code, signal) {
      common.equal(code, null);
      common.equal(signal, 'SIGTERM');
      setImmediate(destroyed);
    }));

    function destroyed() {
      var events = take();
      common.deepEqual(events.slice(-4), ['worker disconnect ' + worker.id + ' disconnected true',
                                          'cluster disconnect ' + worker.id,
                                          'worker exit ' + worker.id + ' dead true',
                                          'cluster exit ' + worker.id]);
      common.deepEqual(cluster.workers, {});
      // kill is destroy under another name.
      var last = cluster.fork();
      h.when(last, 'id', function() {
        last.kill('SIGHUP');
      });
      last.on('exit', common.mustCall(function(code, signal) {
        common.equal(signal, 'SIGHUP');
        common.equal(last.suicide, true);
      }));
    }
  });
}
