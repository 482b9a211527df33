// Malformed frames and requests get clear errors; two clients share one program; a client
// that leaves while the program is stopped lets it run on.
'use strict';
var common = require('../../common');
var path = require('path');
var net = require('net');
var protocol = require('./protocol');

var loop = path.join(common.testDir, 'fixtures', 'debugger', 'loop.js');
var timers = path.join(common.testDir, 'fixtures', 'debugger', 'timers.js');

function errorCase(client, body, pattern, next) {
  client.once('response', function(r) {
    common.equal(r.success, false, body);
    common.ok(pattern.test(r.message), body + ': ' + r.message);
    next();
  });
  client.sendRaw(body);
}

// Requests that fail, and two in one segment, the first with characters of several bytes.
protocol.startProgram(function(port) { return '--debug=' + port; }, [timers], function(child) {
  var client = new protocol.Client(child.port);
  var other = new protocol.Client(child.port);
  var cases = [
    ['{"seq": 1, "type": "request", "command": "nope"}', /^Unknown command "nope" in request$/],
    ['{"seq": "x", "type": "request", "command": "version"}', /^Missing or invalid seq/],
    ['{"seq": 2, "type": "event", "command": "version"}', /^Type of request/],
    ['{"seq": 3, "type": "request"', /^Invalid JSON in request/],
    ['[1]', /^Request must be an object$/],
    ['{"seq": 4, "type": "request", "command": "frame"}', /^No frames$/],
    ['{"seq": 5, "type": "request", "command": "setbreakpoint", "arguments": {"type": "x"}}',
     /^Illegal type "x"$/],
    ['{"seq": 6, "type": "request", "command": "clearbreakpoint", "arguments": {"breakpoint": 9}}',
     /^Breakpoint 9 not found$/],
    ['{"seq": 7, "type": "request", "command": "continue", "arguments": 5}',
     /^Arguments must be an object$/]
  ];
  var steps = cases.map(function(c) {
    return function(client, next) { errorCase(client, c[0], c[1], next); };
  });
  steps.push(function(client, next) {
    var a = JSON.stringify({ seq: 10, type: 'request', command: 'evaluate',
                             arguments: { expression: '"h\u00e9llo \u4e16\u754c"', global: true } });
    var b = JSON.stringify({ seq: 11, type: 'request', command: 'evaluate',
                             arguments: { expression: '6 * 7', global: true } });
    var answers = [];
    client.pending[10] = client.pending[11] = function(r) {
      answers.push(r);
      if (answers.length < 2) return;
      common.deepEqual(answers.map(function(r) { return r.request_seq; }), [10, 11]);
      common.equal(answers[0].body.value, 'h\u00e9llo \u4e16\u754c');
      common.equal(answers[1].body.value, 42);
      next();
    };
    client.socket.write('Content-Length: ' + Buffer.byteLength(a) + '\r\n\r\n' + a +
                        'Content-Length: ' + Buffer.byteLength(b) + '\r\n\r\n' + b);
  });
  // A suspend from one client stops the program for both; a response reaches both.
  steps.push(function(client, next) {
    var events = 0;
    function counted() { if (++events === 2) next(); }
    client.waitEvent('break', counted);
    other.waitEvent('break', counted);
    client.request('suspend', null, function(r) { common.ok(r.success); });
  });
  steps.push(function(client, next) {
    client.request('backtrace', null, function(r) {
      common.ok(r.body.totalFrames >= 1);
      common.equal(r.body.frames[0].func.ref !== undefined, true);
      next();
    });
  });
  // Both clients leave while the program is stopped: it runs on.
  steps.push(function(client, next) {
    client.socket.destroy();
    other.socket.destroy();
    setTimeout(function() {
      child.stdin.end('stop\n');
      child.once('out', function() {
        common.ok(/^ticks \d+\n$/.test(child.out), child.out);
        next();
      });
    }, 100);
  });
  protocol.series(client, steps);
  child.on('exit', common.mustCall(function(code) {
    common.equal(code, 0, child.err);
  }));
});

// A header line without a colon ends the connection; the program does not notice.
protocol.startProgram(function(port) { return '--debug=' + port; }, [timers], function(child) {
  var socket = net.connect(child.port, '127.0.0.1');
  socket.resume();
  socket.write('Garbage\r\n');
  socket.on('close', common.mustCall(function() {
    setTimeout(function() {
      common.ok(child.err.indexOf('Expected header, but failed to parse it') !== -1, child.err);
      var client = new protocol.Client(child.port);
      client.request('version', null, common.mustCall(function(r) {
        common.ok(r.success);
        client.sendRaw('{}', undefined);
        // A body without its length header.
        client.socket.write('Type: x\r\n\r\n');
        client.on('close', common.mustCall(function() {
          child.stdin.end('stop\n');
        }));
      }));
    }, 50);
  }));
  child.on('exit', common.mustCall(function(code) {
    common.equal(code, 0, child.err);
    common.ok(child.err.indexOf('Expected content-length') !== -1, child.err);
  }));
});

// A debugger statement does not stop a program that no client could let go on, and stops one
// that has a client.
protocol.startProgram(function(port) { return '--debug=' + port; },
                      [path.join(common.testDir, 'fixtures', 'debugger', 'debugger-stmt.js')],
                      function(child) {
  // The first command sets the protocol up.
  var client = new protocol.Client(child.port);
  client.request('version', null, common.mustCall(function() {
    client.socket.destroy();
  }));
  child.on('exit', common.mustCall(function(code) {
    common.equal(code, 0, child.err);
    common.equal(child.out, 'ran 3\n');
  }));
});

// With a client connected, it stops there.
protocol.startProgram(function(port) { return '--debug=' + port; },
                      [path.join(common.testDir, 'fixtures', 'debugger', 'debugger-stmt.js')],
                      function(child) {
  var client = new protocol.Client(child.port);
  var breaks = 0;
  client.on('break', function(event) {
    common.equal(event.body.sourceLine, 4);
    breaks++;
    client.request('continue', null, function() {});
  });
  client.request('version', null, function() {});
  child.on('exit', common.mustCall(function(code) {
    common.equal(code, 0, child.err);
    common.equal(breaks, 3);
    common.equal(child.out, 'ran 3\n');
  }));
});

// A port in use: the start fails with its message and the program runs without a debugger.
var holder = net.createServer().listen(0, '127.0.0.1', function() {
  var port = holder.address().port;
  var spawn = require('child_process').spawn;
  var child = spawn(process.execPath, ['--debug=' + port, loop]);
  var out = '', err = '';
  child.stdout.on('data', function(d) { out += d; });
  child.stderr.on('data', function(d) { err += d; });
  child.on('exit', common.mustCall(function(code) {
    holder.close();
    common.equal(code, 0, err);
    common.equal(err, 'Starting debugger on port ' + port + ' failed\n');
    common.equal(out, 'total 103\n');
  }));
});

// --debug-brk with a program that throws at once: it stops, then ends with the error.
protocol.startProgram(function(port) { return '--debug-brk=' + port; },
                      [path.join(common.testDir, 'fixtures', 'debugger', 'throws-first.js')],
                      function(child) {
  var client = new protocol.Client(child.port);
  client.request('setexceptionbreak', { type: 'uncaught' }, function(r) {
    common.ok(r.success);
    client.waitEvent('break', function(event) {
      common.equal(event.body.sourceLine, 0);
      client.request('continue', null, function() {});
      client.waitEvent('exception', function(event) {
        common.equal(event.body.uncaught, true);
        common.equal(event.body.sourceLine, 0);
        common.equal(event.body.sourceLineText.slice(-30), "throw new Error('first line');");
        common.equal(event.body.exception.text, 'Error: first line');
        client.request('continue', null, function() {});
      });
    });
  });
  child.on('exit', common.mustCall(function(code) {
    common.equal(code, 1);
    common.ok(/Error: first line/.test(child.err), child.err);
  }));
});
