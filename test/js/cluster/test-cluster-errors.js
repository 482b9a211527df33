// Faults: a port in use reaches the worker's server as an error and is asked for again later;
// a connection whose worker stops reading goes to another when that worker dies; a master that
// ends by any means leaves no worker behind.
'use strict';
var common = require('../../common');
var cluster = require('cluster');
var cp = require('child_process');
var fs = require('fs');
var net = require('net');
var path = require('path');
var h = require(path.join(common.fixturesDir, 'cluster', 'helpers'));

h.alsoShared(__filename);

var fixtures = path.join(common.fixturesDir, 'cluster');
cluster.setupMaster({ exec: path.join(fixtures, 'tcp-worker.js') });

var blocker = net.createServer().listen(0, '127.0.0.1', function() {
  var port = blocker.address().port;
  var worker = cluster.fork({ PORT: '' + port });
  h.when(worker, 'error', common.mustCall(function(m) {
    common.deepEqual(m, { error: 'EADDRINUSE', syscall: 'bind' });
    // Once the port is free, a worker gets it: the failed attempt was not kept.
    blocker.close(function() {
      var next = cluster.fork({ PORT: '' + port });
      h.when(next, 'port', common.mustCall(function(m) {
        common.equal(m.port, port);
        h.sequence(port, 2, function(answers) {
          common.deepEqual(answers, ['' + next.id, '' + next.id]);
          cluster.disconnect(common.mustCall(h.shared() ? mastersEnd : unread));
        });
      }));
    });
  }));
});

// Handed to a worker that reads no more messages: when it is killed, the connection goes to
// the worker that joined meanwhile.
function unread() {
  var stuck = cluster.fork();
  h.when(stuck, 'port', function(m) {
    var port = m.port;
    stuck.send('block');
    h.when(stuck, 'blocking', function() {
      h.ask(port, common.mustCall(function(answer) {
        common.equal(answer, '' + other.id);
        cluster.disconnect(common.mustCall(mastersEnd));
      }));
      var other = cluster.fork();
      h.when(other, 'port', function() {
        // Killed even though it never answers the request to disconnect.
        stuck.kill('SIGKILL');
      });
    });
  });
}

// Whether the master exits, is stopped by a signal it handles or is killed outright, its
// workers end.
function mastersEnd() {
  var cases = ['exit', 'SIGTERM', 'SIGKILL'];
  (function next() {
    var how = cases.shift();
    if (!how) return;
    var env = {};
    Object.keys(process.env).forEach(function(k) { env[k] = process.env[k]; });
    env.HOW = how;
    cp.execFile(process.execPath, [path.join(fixtures, 'exiting-master.js')], { env: env },
                function(err, stdout) {
      var pids = stdout.trim().split(' ').map(Number);
      common.equal(pids.length, 2, how);
      waitGone(pids, how, next);
    });
  })();
}

// Polls until no process of `pids` runs (a zombie has ended), for at most 10 s.
function waitGone(pids, how, cb) {
  var deadline = Date.now() + 10000;
  (function poll() {
    var running = pids.filter(function(pid) {
      try {
        return !/^\d+ \(.*\) Z/.test(fs.readFileSync('/proc/' + pid + '/stat', 'utf8'));
      } catch (e) {
        return false;
      }
    });
    if (running.length === 0) return cb();
    if (Date.now() > deadline) {
      running.forEach(function(pid) { process.kill(pid, 'SIGKILL'); });
      common.fail('workers left running after the master ended by ' + how);
    }
    setTimeout(poll, 20);
  })();
}
