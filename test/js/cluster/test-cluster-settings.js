// What a worker is started with: the script, its arguments and environment from setupMaster
// and fork, a debug port of its own, and the debugger enabled in it when the master's is.
'use strict';
var common = require('../../common');
var cluster = require('cluster');
var cp = require('child_process');
var net = require('net');
var path = require('path');
var h = require(path.join(common.fixturesDir, 'cluster', 'helpers'));

var report = path.join(common.fixturesDir, 'cluster', 'report-worker.js');

var setups = [];
cluster.on('setup', function(settings) { setups.push(settings); });

// Settings start from the process's own and keep what earlier calls set.
// Silent: the workers' complaints that no debugger could start stay out of the log.
cluster.setupMaster({ exec: report, args: ['a', 'b c'], silent: true });
common.deepEqual(cluster.settings, { args: ['a', 'b c'], exec: report,
                                     execArgv: process.execArgv, silent: true });
common.equal(setups.length, 0);  // announced on the next tick

// Workers' debuggers take the ports after the master's: a free one, not the usual.
var base, first, second;
var seen = {};
freePort(function(port) {
  base = process.debugPort = port - 1;
  first = cluster.fork({ EXTRA: 'x' });
  cluster.setupMaster({ args: ['d'], execArgv: ['--debug-brk=123', '--debug-port=7000'] });
  second = cluster.fork();
  // Stopped before its first line, it waits for a debugger client to let it go.
  release(base + 2);

  [first, second].forEach(function(worker) {
    h.when(worker, 'id', function(m) {
      seen[worker.id] = m;
      if (Object.keys(seen).length === 2) check(seen);
    });
  });
});

// Connects to a debugger agent once it listens, and lets the program run on.
function release(port) {
  var socket = net.connect(port, '127.0.0.1');
  // Tried again until the worker runs: when another process holds the port, its agent could
  // not listen and the worker runs on by itself.
  socket.on('error', function() {
    if (!seen[second.id]) setTimeout(release, 20, port);
  });
  socket.on('connect', function() {
    var body = JSON.stringify({ seq: 1, type: 'request', command: 'continue' });
    socket.end('Content-Length: ' + body.length + '\r\n\r\n' + body);
    socket.resume();
  });
}

function freePort(cb) {
  var server = net.createServer().listen(0, '127.0.0.1', function() {
    var port = server.address().port;
    server.close(function() { cb(port); });
  });
}

function check(seen) {
  common.equal(setups.length, 4);  // two calls of ours, one by each fork
  common.deepEqual(setups[0].args, ['a', 'b c']);
  common.deepEqual(setups[3].args, ['d']);

  common.deepEqual(seen[1], {
    id: 1, state: 'online', argv: ['a', 'b c'], script: report, extra: 'x',
    execArgv: ['--debug-port=' + (base + 1)],
    uniqueIdLeft: false, isWorker: true, isMaster: false
  });
  // The master's environment without the first fork's addition.
  common.equal(seen[2].extra, undefined);
  common.deepEqual(seen[2].argv, ['d']);
  common.deepEqual(seen[2].execArgv, ['--debug-brk=' + (base + 2)]);

  // The master's debugger switched on: every running worker is told to start its own.
  var signalled = 0;
  [first, second].forEach(function(worker) {
    h.when(worker, 'SIGUSR1', function() {
      if (++signalled === 2) cluster.disconnect(common.mustCall(profiling));
    });
  });
  process.emit('internalMessage', { cmd: 'KESH_DEBUG_ENABLED' });
}

// A profiling worker writes its log per process.
function profiling() {
  cluster.setupMaster({ execArgv: ['--prof'] });
  common.deepEqual(cluster.settings.execArgv, ['--prof', '--logfile=v8-%p.log']);
  cluster.setupMaster({ execArgv: ['--prof', '--logfile=mine.log'] });
  common.deepEqual(cluster.settings.execArgv, ['--prof', '--logfile=mine.log']);
  debugged();
}

// A master started with a debug option rewrites it for each worker with the worker's port.
function debugged() {
  freePort(function(port) {
    debuggedOn(port);
  });
}

function debuggedOn(port) {
  var master = path.join(common.fixturesDir, 'cluster', 'debug-master.js');
  cp.execFile(process.execPath, ['--debug=' + port, master],
              common.mustCall(function(err, stdout, stderr) {
    common.equal(err, null);
    common.deepEqual(JSON.parse(stdout), [port, ['--debug=' + (port + 1)]]);
  }));
}
