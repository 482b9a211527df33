// `kesh debug script.js` driven through a pipe: a scripted session and what it prints.
'use strict';
var common = require('../../common');
var path = require('path');
var spawn = require('child_process').spawn;
var protocol = require('./protocol');

var script = path.join(common.testDir, 'fixtures', 'debugger', 'loop.js');

function session(lines, check) {
  protocol.freePort(function(port) {
    var child = spawn(process.execPath, ['debug', '--port=' + port, script]);
    var out = '';
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', function(d) { out += d; });
    child.stderr.pipe(process.stderr);
    child.stdin.end(lines.join('\n') + '\n');
    child.on('exit', common.mustCall(function(code) {
      check(out, code);
    }));
  });
}

session([
  'sb(3)',
  'sb("loop.js", 12)',
  'breakpoints',
  'watch("total")',
  'c',
  'bt',
  'exec a + b + 10',
  'repl',
  'sum === undefined',
  '.exit',
  'n',
  'o',
  'watchers',
  'unwatch("total")',
  'cb(3)',
  'c',
  'list(1)',
  's',
  'scripts',
  'version',
  'cb("loop.js", 12)',
  'breakpoints',
  'nonsense(',
  'help',
  'c'
], function(out, code) {
  common.equal(code, 0, out);
  var expected = [
    'connecting to 127.0.0.1:',
    // Stopped before the first line.
    'break in ' + script + ':1\n>1 var total = 0;\n 2 function add(a, b) {\n 3   var sum = a + b;\n',
    '#1 ' + script + ':3\n#2 loop.js:12\n',
    'break in ' + script + ':3\n 1 var total = 0;\n 2 function add(a, b) {\n>3   var sum = a + b;\n' +
        ' 4   return sum;\n 5 }\n',
    // Not seen from a function that does not use it.
    'Watchers:\n  0: total = <error>\n',
    '#0 add loop.js:3:',
    '#1 loop.js:7:',
    '10\n',
    'Press .exit to leave debug repl\n> true\n',
    'break in ' + script + ':4\n',
    'break in ' + script + ':7\n',
    'Watchers:\n  0: total = 0\n',
    'Watchers:\n  0: total = 0\n',
    // A try line stops at the first line inside.
    'break in ' + script + ':13\n',
    ' 12 try {\n>13   fail(\'caught\');\n 14 } catch (e) {\n',
    'break in ' + script + ':10\n',
    // Ids count every script compiled since the agent started, built-in modules loaded later too.
    new RegExp('\\* \\d+: ' + script.replace(/[.\/]/g, '\\$&') + '\n'),
    process.versions.v8 + '\n',
    'No breakpoints\n',
    'SyntaxError: ',
    'Commands: run (r), cont (c)',
    '< total 103\n',
    'program terminated\n'
  ];
  var at = 0;
  expected.forEach(function(text) {
    var found, length;
    if (text instanceof RegExp) {
      var match = text.exec(out.slice(at));
      found = match ? at + match.index : -1;
      length = match ? match[0].length : 0;
    } else {
      found = out.indexOf(text, at);
      length = text.length;
    }
    common.ok(found !== -1, 'expected ' + String(text) + ' after offset ' + at + ' in:\n' + out);
    at = found + length;
  });
});

// run, kill and restart of the program under the debugger.
session(['kill', 'bt', 'run', 'restart', 'c'], function(out, code) {
  common.equal(code, 0, out);
  var breaks = out.split('break in ' + script + ':1\n').length - 1;
  common.equal(breaks, 3, out);
  common.ok(out.indexOf('The program is not being debugged.') !== -1, out);
  common.ok(/< total 103\n[\s\S]*program terminated\n/.test(out), out);
});

// -p PID: the client starts the debugger of a running program, stops it and lets it go.
protocol.freePort(function(port) {
  var timers = path.join(common.testDir, 'fixtures', 'debugger', 'timers.js');
  var target = spawn(process.execPath, ['--debug-port=' + port, timers]);
  var targetOut = '';
  target.stdout.setEncoding('utf8');
  target.stdout.on('data', function(d) { targetOut += d; });
  setTimeout(function() {
    var client = spawn(process.execPath, ['debug', '--port=' + port, '-p', String(target.pid)]);
    var out = '';
    client.stdout.setEncoding('utf8');
    client.stdout.on('data', function(d) { out += d; });
    client.stdin.end('pause\nbt\nc\n');
    client.on('exit', common.mustCall(function(code) {
      common.equal(code, 0, out);
      common.ok(out.indexOf('connecting to 127.0.0.1:' + port + ' ..') === 0, out);
      common.ok(/ ok\n[\s\S]*break in [\s\S]*#0 /.test(out), out);
      target.stdin.end('stop\n');
    }));
  }, 200);
  target.on('exit', common.mustCall(function(code) {
    common.equal(code, 0);
    common.ok(/^ticks \d+\n$/.test(targetOut), targetOut);
  }));
});
