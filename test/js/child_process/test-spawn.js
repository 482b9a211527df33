// Asynchronous children: every kind of stdio entry, exit codes and signals, 'exit' before
// 'close', kill, and spawns that fail.
'use strict';
var common = require('../../common');
var cp = require('child_process');
var fs = require('fs');
var net = require('net');

function collect(stream) {
  var text = { value: '' };
  stream.setEncoding('utf8');
  stream.on('data', function(d) { text.value += d; });
  return text;
}

// At exit, output nobody reads is let flow so that the pipe drains; output read with read()
// stays for the reader.
(function() {
  var unread = cp.spawn('sh', ['-c', 'echo unread']);
  var read = cp.spawn('sh', ['-c', 'echo kept']);
  common.equal(read.stdout.read(), null);
  unread.on('exit', common.mustCall(function() {
    setTimeout(function() {
      common.equal(unread.stdout._readableState.flowing, true);
    }, 50);
  }));
  read.on('exit', common.mustCall(function() {
    setTimeout(function() {
      common.equal(read.stdout._readableState.flowing, null);
      common.equal(String(read.stdout.read()), 'kept\n');
    }, 50);
  }));
})();

// Pipes in both directions; 'exit' comes first, 'close' once the output has ended.
(function() {
  var child = cp.spawn('sh', ['-c', 'cat; echo err >&2; exit 5']);
  var out = collect(child.stdout), err = collect(child.stderr);
  var events = [];
  child.on('exit', function(code, signal) { events.push(['exit', code, signal]); });
  child.on('close', common.mustCall(function(code, signal) {
    events.push(['close', code, signal]);
    common.deepEqual(events, [['exit', 5, null], ['close', 5, null]]);
    common.equal(out.value, 'to the child');
    common.equal(err.value, 'err\n');
    common.equal(child.exitCode, 5);
    common.equal(child.signalCode, null);
  }));
  common.ok(child.pid > 0);
  common.equal(child.stdio.length, 3);
  common.ok(child.stdio[0] === child.stdin && child.stdin instanceof net.Socket);
  child.stdin.end('to the child');
})();

// 16 MB on standard output and error at the same time: every byte arrives.
(function() {
  var size = 16 << 20;
  var child = cp.spawn('sh', ['-c', 'head -c ' + size + ' /dev/zero & head -c ' + size + ' /dev/zero >&2; wait']);
  var counts = [0, 0];
  child.stdout.on('data', function(d) { counts[0] += d.length; });
  child.stderr.on('data', function(d) { counts[1] += d.length; });
  child.on('close', common.mustCall(function(code) {
    common.equal(code, 0);
    common.deepEqual(counts, [size, size]);
  }));
})();

// Ignored, inherited and numbered descriptors.
(function() {
  var file = require('../fs/scratch').file('out.txt');
  var fd = fs.openSync(file, 'w');
  var child = cp.spawn('sh', ['-c', 'echo to-file; echo to-four >&4; read x; echo "[$x]"'], {
    stdio: ['ignore', fd, 'inherit', 'ignore', { fd: fd }]
  });
  common.deepEqual(child.stdio, [null, null, null, null, null]);
  common.equal(child.stdin, null);
  child.on('close', common.mustCall(function(code) {
    fs.closeSync(fd);
    common.equal(code, 0);
    // An ignored standard input reads as empty.
    common.equal(fs.readFileSync(file, 'utf8'), 'to-file\nto-four\n[]\n');
  }));
})();

// A stream of this process as a child's descriptor: the child writes into a TCP connection.
(function() {
  var server = net.createServer(function(conn) {
    var got = collect(conn);
    conn.on('end', common.mustCall(function() {
      common.equal(got.value, 'over tcp\n');
      server.close();
    }));
  });
  server.listen(0, '127.0.0.1', function() {
    var client = net.connect(server.address().port, '127.0.0.1', function() {
      var child = cp.spawn('sh', ['-c', 'echo over tcp'], { stdio: ['ignore', client, 'inherit'] });
      common.equal(child.stdout, null);
      child.on('close', common.mustCall(function(code) {
        common.equal(code, 0);
        client.end();
      }));
    });
  });
})();

// Exit codes and signals as 'exit' and 'close' report them.
[
  { args: ['-c', 'exit 0'], code: 0, signal: null },
  { args: ['-c', 'exit 7'], code: 7, signal: null },
  { args: ['-c', 'kill -9 $$'], code: null, signal: 'SIGKILL' },
  { args: ['-c', 'kill -HUP $$'], code: null, signal: 'SIGHUP' }
].forEach(function(c) {
  var child = cp.spawn('sh', c.args, { stdio: 'ignore' });
  child.on('exit', common.mustCall(function(code, signal) {
    common.equal(code, c.code, c.args[1]);
    common.equal(signal, c.signal, c.args[1]);
  }));
  child.on('close', common.mustCall(function(code, signal) {
    common.deepEqual([code, signal], [c.code, c.signal], c.args[1]);
    common.equal(child._handle, null);
  }));
});

// kill: signal names, 0 to probe, the default SIGTERM, nothing once the child is gone.
(function() {
  var child = cp.spawn('sleep', ['10']);
  common.throws(function() { child.kill('SIGNOPE'); }, 'Unknown signal: SIGNOPE');
  common.throws(function() { child.kill(9); }, 'Unknown signal: 9');
  common.throws(function() { child.kill('constructor'); }, 'Unknown signal: constructor');
  common.equal(child.kill(0), true);
  common.equal(child.killed, true);
  child.killed = false;
  common.equal(child.kill(), true);
  common.equal(child.killed, true);
  child.on('exit', common.mustCall(function(code, signal) {
    common.equal(signal, 'SIGTERM');
    common.equal(child.kill('SIGKILL'), false);
  }));
})();

// A missing program: 'error' on a later tick, with stdio streams that exist.
(function() {
  var child = cp.spawn('kesh-no-such-program', ['a']);
  var sameTick = true;
  child.on('error', common.mustCall(function(e) {
    common.ok(!sameTick);
    common.equal(e.code, 'ENOENT');
    common.equal(e.errno, 'ENOENT');
    common.equal(e.syscall, 'spawn kesh-no-such-program');
    common.equal(e.path, 'kesh-no-such-program');
    common.equal(e.message, 'spawn kesh-no-such-program ENOENT');
  }));
  child.on('exit', common.fail);
  child.on('close', common.mustCall());
  common.ok(child.stdout instanceof net.Socket && child.stdin instanceof net.Socket);
  sameTick = false;
})();

// Bad arguments throw, closing the pipes made for earlier entries.
var Pipe = process.binding('pipe_wrap').Pipe;
function loosePipes() {
  return process._getActiveHandles().filter(function(h) { return h instanceof Pipe; }).length;
}
[
  [function() { cp.spawn('true', 5); }, 'Incorrect value of args option', TypeError],
  [function() { cp.spawn('true', [], 5); }, 'options argument must be an object', TypeError],
  [function() { cp.spawn('true', { stdio: ['pipe', 'ipc', 'ipc'] }); }, 'Child process can have only one IPC pipe', Error],
  [function() { cp.spawn('true', { stdio: ['pipe', new Buffer('a')] }); }, /^Asynchronous forks do not support Buffer input: /, TypeError],
  [function() { cp.spawn('true', { stdio: ['pipe', 'pipe', {}] }); }, 'Incorrect value for stdio stream: {}', TypeError],
  [function() { cp.spawn('true', { stdio: 'all' }); }, 'Incorrect value of stdio option: all', TypeError],
  [function() { cp.spawn('true', { uid: 'root' }); }, 'options.uid should be a number', TypeError]
].forEach(function(c) {
  common.throws(c[0], c[1], c[2]);
});
common.ok(loosePipes() > 0);  // still closing
setImmediate(function() {
  // Closes finish after the first round of immediates.
  setImmediate(common.mustCall(function() {
    common.equal(loosePipes(), 0);
  }));
});

// An unreferenced child does not keep its parent alive.
(function() {
  var script = "var c = require('child_process').spawn('sleep', ['10'], { stdio: 'ignore' });" +
               'c.unref(); console.log(c.pid);';
  var r = cp.spawnSync(process.execPath, ['-e', script], { timeout: 5000, encoding: 'utf8' });
  common.equal(r.error, undefined);
  common.equal(r.status, 0);
  process.kill(+r.stdout, 'SIGKILL');
})();
