// The interactive loop that kesh starts on a terminal: evaluation with colours, entries over
// several lines, editing and history keys, completion, dot-commands, interrupts, the history
// file across sessions, and the plain mode on a terminal and through pipes.
'use strict';

var common = require('../../common');
var scratch = require('../fs/scratch');
var pty = require('../readline/pty');
var fs = require('fs');
var spawn = require('child_process').spawn;

var HOME = '\x1b[H', DELETE = '\x1b[3~', UP = '\x1b[A';
var historyFile = scratch.file('history');
var sessionFile = scratch.file('session.js');

// A result followed by the next prompt, as the line editor draws it.
function result(text) {
  return text + '\r\n\x1b[1G\x1b[0J> ';
}

function lastLine(screen) {
  var lines = screen.lines();
  return lines[lines.length - 1];
}

function expectLine(text) {
  return { check: function(screen) { common.equal(lastLine(screen), text); } };
}

var env = { KESH_REPL_HISTORY: historyFile };

pty.run([], { env: env }, [
  { wait: '> ' },
  { type: '1 + 1\r' }, { wait: result('\x1b[33m2\x1b[39m') },
  { type: 'function add(a, b) {\r' }, { wait: '... ' },
  { type: 'if (a) {\r' }, { wait: '..... ' },
  { type: 'return a + b;\r' }, { wait: '..... ' },
  { type: '}\r' }, { wait: '... ' },
  { type: 'return 0;\r}\r' }, { wait: result('\x1b[90mundefined\x1b[39m') },
  { type: 'xadd(4, 4)' + HOME + DELETE + '\r' }, { wait: '\x1b[33m8\x1b[39m' },
  { type: UP }, { wait: 'add(4, 4)' }, expectLine('> add(4, 4)'),
  { type: '\x15' + 'Math.ma\t' }, { wait: 'x' }, expectLine('> Math.max'),
  { type: '\x15' + 'process.versi\t' }, { wait: /versions[\s\S]*> process.versi/ },
  { check: function(screen) {
    var lines = screen.lines();
    common.ok(/^process\.version +process\.versions$/.test(lines[lines.length - 3]),
              lines.join('\n'));
  } },
  { type: '\x15' + 'path.jo\t' }, { wait: 'in' },
  expectLine('> path.join'),
  { type: '\x15' + '.he\t' }, { wait: 'lp' }, { type: '\r' },
  { wait: result('.save\tSave all evaluated commands in this REPL session to a file') },
  // An interrupt inside an entry only drops the entry.
  { type: 'function dropped() {\r' }, { wait: '... ' },
  { type: '\x03' }, { wait: '> ' },
  { type: 'typeof dropped\r' }, { wait: '\'undefined\'' },
  { type: '.save ' + sessionFile + '\r' }, { wait: 'Session saved to:' + sessionFile },
  { type: '\x03' }, { wait: '(^C again to quit)' },
  { type: '\x03' }
], common.mustCall(function(r) {
  common.equal(r.status, 0, r.output);
  common.equal(r.mode, 'cooked');
  common.ok(/function add\(a, b\) \{\n  if \(a\) \{\n    return a \+ b;\n  \}\n  return 0;\n\}\n/
            .test(fs.readFileSync(sessionFile, 'utf8')), fs.readFileSync(sessionFile, 'utf8'));

  // The next session has the history of this one and loads its saved lines.
  pty.run([], { env: env }, [
    { wait: '> ' },
    { type: UP }, { wait: '.save' }, expectLine('> .save ' + sessionFile),
    { type: UP }, expectLine('> typeof dropped'),
    { type: '\x15.load ' + sessionFile + '\r' }, { wait: 'typeof dropped' },
    { type: 'add(10, 20)\r' }, { wait: '30' },
    { type: '.load ' + scratch.file('nothing.js') + '\r' },
    { wait: result('Failed to load:' + scratch.file('nothing.js')) },
    { type: '\x04' }
  ], common.mustCall(function(r) {
    common.equal(r.status, 0, r.output);
    common.equal(r.mode, 'cooked');
    var history = fs.readFileSync(historyFile, 'utf8').split('\n');
    common.equal(history[history.length - 2], '.load ' + scratch.file('nothing.js'));
    common.equal(fs.statSync(historyFile).mode & 511, 384, 'only the user reads the history');
  }));
}));

// A history file that cannot be written is reported once; errors thrown later by timers of
// an entry are reported and the loop goes on; an await entry shows its result when it
// settles; process.exit leaves the terminal in its normal mode.
pty.run([], { env: { KESH_REPL_HISTORY: scratch.dir, KESH_DISABLE_COLORS: '1' } }, [
  { wait: '> ' },
  { type: '1\r' }, { wait: /Cannot keep the REPL history in .*\r\n1\r\n/ },
  { type: 'setTimeout(function() { throw new Error("later"); }, 10), 2\r' },
  { wait: 'Error: later' },
  { type: 'await new Promise(function(ok) { setTimeout(ok, 20, 9); })\r' },
  { wait: result('9') },
  { type: 'process.exit(3)\r' }
], common.mustCall(function(r) {
  common.equal(r.status, 3, r.output);
  common.equal(r.mode, 'cooked');
  common.equal(r.output.split('Cannot keep').length, 2, 'one warning');
  common.equal(r.output.indexOf('\x1b[33m'), -1, 'no colours');
}));

// Without KESH_REPL_HISTORY the history is in the home directory; an empty value keeps none.
[[undefined, '1\n'], ['', null]].forEach(function(c, i) {
  var home = scratch.file('home' + i);
  fs.mkdirSync(home);
  pty.run([], { env: { HOME: home, KESH_REPL_HISTORY: c[0] } }, [
    { wait: '> ' }, { type: '1\r' }, { wait: result('\x1b[33m1\x1b[39m') }, { type: '\x04' }
  ], common.mustCall(function(r) {
    common.equal(r.status, 0, r.output);
    var kept = null;
    try {
      kept = fs.readFileSync(home + '/.kesh_repl_history', 'utf8');
    } catch (e) {
      common.equal(e.code, 'ENOENT');
    }
    common.equal(kept, c[1]);
  }));
});

// KESH_NO_READLINE: the terminal stays in its normal mode and edits the line itself; the
// end of input (ctrl-d) ends the loop.
pty.run([], { env: { KESH_NO_READLINE: '1', KESH_REPL_HISTORY: '' } }, [
  { wait: '> ' },
  { type: '6 * 7\r' }, { wait: '42\r\n> ' },
  { type: '\x04' }
], common.mustCall(function(r) {
  common.equal(r.status, 0, r.output);
  common.equal(r.mode, 'cooked');
}));

// Through pipes with -i: the plain loop.
var child = spawn(process.env.KESH_TEST_BINARY, ['-i'], { env: { PATH: process.env.PATH } });
var out = '';
child.stdout.setEncoding('utf8');
child.stdout.on('data', function(d) { out += d; });
child.stdin.end('function f() {\nreturn 5;\n}\nf()\n');
child.on('close', common.mustCall(function(status) {
  common.equal(status, 0);
  common.equal(out, '> ... ... undefined\n> 5\n> ');
}));
