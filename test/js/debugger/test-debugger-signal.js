// SIGUSR1 (sent by process._debugProcess) starts the agent of a running server, which keeps
// serving while a client talks to it; _debugEnd closes the agent and its connections;
// _debugPause stops the program that calls it.
'use strict';
var common = require('../../common');
var path = require('path');
var http = require('http');
var spawn = require('child_process').spawn;
var protocol = require('./protocol');

var server = path.join(common.testDir, 'fixtures', 'debugger', 'server.js');

function get(port, cb) {
  http.get({ host: '127.0.0.1', port: port, path: '/' }, function(res) {
    var body = '';
    res.setEncoding('utf8');
    res.on('data', function(d) { body += d; });
    res.on('end', function() { cb(body); });
  });
}

protocol.freePort(function(debugPort) {
  var child = spawn(process.execPath, ['--debug-port=' + debugPort, server]);
  var out = '', err = '';
  child.stderr.setEncoding('utf8');
  child.stdout.setEncoding('utf8');
  child.stderr.on('data', function(d) {
    err += d;
    if (err.indexOf('Debugger listening on port ' + debugPort) !== -1 && !child.attached) {
      child.attached = true;
      common.ok(/^Starting debugger agent\.\n/.test(err), err);
      attach();
    }
  });
  child.stdout.on('data', function(d) {
    out += d;
    var m = /^port (\d+)\n/.exec(out);
    if (m && !child.httpPort) {
      child.httpPort = +m[1];
      get(child.httpPort, function(body) {
        common.equal(body, 'hello ' + child.pid);
        process._debugProcess(child.pid);
      });
    }
  });

  function attach() {
    var client = new protocol.Client(debugPort);
    client.request('evaluate', { expression: 'process.pid', global: true }, function(r) {
      common.ok(r.success, r.message);
      common.equal(r.body.value, child.pid);
      get(child.httpPort, function(body) {
        common.equal(body, 'hello ' + child.pid);
        // The agent closes with its connections; the server serves on without it.
        client.on('close', common.mustCall(function() {
          get(child.httpPort, function(body) {
            common.equal(body, 'hello ' + child.pid);
            child.kill('SIGTERM');
          });
        }));
        client.request('evaluate', { expression: 'process._debugEnd()', global: true },
                       function() {});
      });
    });
  }

  child.on('exit', common.mustCall(function(code) {
    common.equal(code, 0, err);
  }));
});

common.throws(function() { process._debugProcess(0x7ffffff0); }, /ESRCH/);

protocol.startProgram(function(port) { return '--debug=' + port; },
                      [path.join(common.testDir, 'fixtures', 'debugger', 'pause-self.js')],
                      function(child) {
  var client = new protocol.Client(child.port);
  client.request('version', null, function() {});
  client.waitEvent('break', common.mustCall(function(event) {
    common.ok(event.body.sourceLine === 2 || event.body.sourceLine === 3, event.body.sourceLine);
    common.equal(child.out, '');
    client.request('continue', null, function() {});
  }));
  child.on('exit', common.mustCall(function(code) {
    common.equal(code, 0, child.err);
    common.equal(child.out, 'after\n');
  }));
});
