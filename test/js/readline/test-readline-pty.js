// The line editor on a real terminal: editing keys, history, completion lists, wide
// characters, a resize in the middle of a line, and the terminal's mode after every way out.
'use strict';

var common = require('../../common');
var pty = require('./pty');
var path = require('path');

var editor = path.join(__dirname, 'editor.js');
var LEFT = '\x1b[D', RIGHT = '\x1b[C', UP = '\x1b[A', DOWN = '\x1b[B';
var HOME = '\x1b[H', END = '\x1b[F', DELETE = '\x1b[3~';

function pidIn(output) {
  return +/\[pid (\d+)\]/.exec(output)[1];
}

function promptLine(screen) {
  var lines = screen.lines();
  return lines[lines.length - 1];
}

function expectPrompt(line) {
  return { check: function(screen) { common.equal(promptLine(screen), line.replace(/ +$/, '')); } };
}

// Editing keys and word motions; each step shows the line as it now stands.
var edits = [
  ['hello world', '> hello world'],
  [LEFT + LEFT + 'X', '> hello worXld'],
  ['\x01<' + '\x05>', '> <hello worXld>'],           // ctrl-a, ctrl-e
  ['\x17', '> <hello worXld'],                        // ctrl-w: the punctuation run
  ['\x17', '> <hello '],                              // ctrl-w: the word
  ['\x1bb[', '> <[hello '],                           // meta-b
  ['\x1bf\x1bf', '> <[hello '],                       // meta-f to the end
  [HOME + DELETE + '\x06\x08', '> hello '],           // delete, ctrl-f, ctrl-h
  [END + '\x02\x02\x0b', '> hell'],                   // ctrl-b, ctrl-k
  [HOME + RIGHT + '\x1bd', '> h'],                    // meta-d
  [END + ' there' + '\x1b\x7f', '> h '],              // meta-backspace
  ['ab\x15', '>'],                                     // ctrl-u
  ['one two', '> one two'],
  [HOME + '\x1b[1;5C' + LEFT + '\x04', '> onetwo']    // ctrl-right, ctrl-d deletes right
];

var steps = [{ wait: '> ' }];
edits.forEach(function(edit) {
  steps.push({ type: edit[0] }, expectPrompt(edit[1]));
});
steps.push(
  { type: '\r' }, { wait: '[line "onetwo"]' },
  // History: a repeated line is kept once; down past the newest gives an empty line.
  { type: 'first\r' }, { wait: '> ' }, { type: 'second\r' }, { wait: '> ' },
  { type: 'second\r' }, { wait: '> ' },
  { type: UP }, { wait: 'second' }, expectPrompt('> second'),
  { type: UP }, { wait: 'first' }, expectPrompt('> first'),
  { type: '\x10' }, { wait: 'onetwo' }, expectPrompt('> onetwo'),          // ctrl-p
  { type: DOWN + '\x0e' }, { wait: 'second' }, expectPrompt('> second'),   // ctrl-n
  { type: DOWN }, expectPrompt('>'),
  // Completion: a common prefix is inserted, several matches are listed in columns, one
  // match completes.
  { type: 'eat g\t' }, { wait: /guava[\s\S]*> eat g/ },
  { check: function(screen) {
    var lines = screen.lines();
    common.deepEqual(lines.slice(-3), ['grape  guava', '', '> eat g']);
    common.deepEqual([screen.x, screen.y], [7, lines.length - 1]);
  } },
  { type: 'u\t' }, { wait: 'ava' }, expectPrompt('> eat guava'),
  { type: '\x15b\t' }, { wait: /\x1b\[0J> b/ },
  { type: 'a\t\r' }, { wait: '[line "banana"]' },
  // A narrower terminal in the middle of a line redraws it over two rows; the completion
  // list then takes the new width.
  { type: 'the quick brown fox jumps over it' }, { wait: 'over it' },
  { resize: true }, { wait: /\x1b\[0J> the/ },
  { check: function(screen) {
    var lines = screen.lines();
    common.deepEqual(lines.slice(-2), ['> the quick brown fox jumps ov', 'er it']);
    common.deepEqual([screen.x, screen.y], [5, lines.length - 1]);
  } },
  { type: '\x15\t' }, { wait: /mango[\s\S]*> / },
  { check: function(screen) {
    common.deepEqual(screen.lines().slice(-9), [
      'apple       apricot',
      'banana      blueberry',
      'cherry      date',
      'elderberry  fig',
      'grape       guava',
      'kiwi        lemon',
      'lime        mango',
      '',
      '>']);
  } },
  { type: '\x04' }, { wait: '[close]' });

pty.run([editor], { size: '80x24', resize: '30x24' }, steps, common.mustCall(function(r) {
  common.equal(r.status, 0, r.stderr);
  common.equal(r.mode, 'cooked');
}));

// Wide characters: a line that fills the row exactly puts the cursor on the next row; the
// cursor moves across the row boundary by whole characters; a character outside the first
// plane is deleted whole.
pty.run([editor], { size: '20x10' }, [
  { wait: '> ' },
  { type: '中文中文中文中文中' },
  { check: function(screen) {
    common.equal(screen.lines()[1], '> 中文中文中文中文中');
    common.deepEqual([screen.x, screen.y], [0, 2]);
  } },
  { type: LEFT }, { cursor: [18, 1] },
  { type: RIGHT + 'a\ud83d\ude00' },
  { check: function(screen) { common.equal(screen.lines()[2], 'a\ud83d\ude00'); } },
  { type: '\x7f\r' }, { wait: '[line "中文中文中文中文中a"]' },
  { type: '\x03' }, { wait: '[close]' }   // ctrl-c without a SIGINT listener closes
], common.mustCall(function(r) {
  common.equal(r.status, 0, r.stderr);
  common.equal(r.mode, 'cooked');
}));

// Every way out leaves the terminal in its normal mode.
pty.run([editor], {}, [
  { wait: '> ' }, { type: 'throw\r' }
], common.mustCall(function(r) {
  common.equal(r.status, 1);
  common.ok(/Error: thrown from a line/.test(r.output), r.output);
  common.equal(r.mode, 'cooked');
}));

var termOutput = '';
var terminated = pty.run([editor], {}, [
  { wait: '> ' }, { type: 'abc' }, { wait: 'abc' },
  { kill: 'SIGTERM', pid: function() { return pidIn(termOutput); } }
], common.mustCall(function(r) {
  common.equal(r.status, 128 + 15);
  common.equal(r.mode, 'cooked');
}));
terminated.stdout.on('data', function(d) { termOutput += d; });

// Ctrl-Z leaves raw mode and stops; on SIGCONT raw mode and the line come back, so that a
// following ctrl-c is a key again rather than a signal.
var stopOutput = '';
var stopped = pty.run([editor], {}, [
  { wait: '> ' }, { type: 'abc' }, { wait: 'abc' },
  { type: '\x1a' },
  // Sent until it is heard: before ctrl-z is handled there is nothing to continue.
  { kill: 'SIGCONT', pid: function() { return pidIn(stopOutput); }, until: /\x1b\[0J> abc/ },
  { type: 'd\x03' }, { wait: '[close]' }
], common.mustCall(function(r) {
  common.equal(r.status, 0, r.output);
  common.equal(r.mode, 'cooked');
}));
stopped.stdout.on('data', function(d) { stopOutput += d; });
