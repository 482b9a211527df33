// The line interface on plain streams and on a stand-in terminal: line splitting in every
// chunking, questions, pause/resume/close, history, editing keys, completion layout, redraws,
// and the cursor and width helpers.
'use strict';

var common = require('../../common');
var readline = require('readline');
var stream = require('stream');
var util = require('util');
var EventEmitter = require('events').EventEmitter;

// Plain mode: [input, lines]. Each input is fed whole, in two pieces cut at every byte, and
// byte by byte.
var plainCases = [
  ['a\r\nb\n', ['a', 'b']],
  ['x\r\ny', ['x', 'y']],
  ['a\rb\r', ['a', 'b']],
  ['\n\n', ['', '']],
  ['\r\r\n', ['', '']],
  ['one\ntwo\r\nthree', ['one', 'two', 'three']],
  ['\u4e2d\u6587\n\ud83d\ude00\n', ['\u4e2d\u6587', '\ud83d\ude00']],
  ['', []]
];

function chunkings(bytes) {
  var all = [[bytes]];
  for (var cut = 1; cut < bytes.length; cut++) all.push([bytes.slice(0, cut), bytes.slice(cut)]);
  var single = [];
  for (var i = 0; i < bytes.length; i++) single.push(bytes.slice(i, i + 1));
  all.push(single);
  return all;
}

plainCases.forEach(function(c) {
  chunkings(new Buffer(c[0])).forEach(function(chunks) {
    var input = new stream.PassThrough();
    var rl = readline.createInterface({ input: input });
    var lines = [];
    rl.on('line', function(line) { lines.push(line); });
    rl.on('close', common.mustCall(function() {
      common.deepEqual(lines, c[1], JSON.stringify(c[0]) + ' in ' + chunks.length + ' chunks');
    }));
    chunks.forEach(function(chunk) { input.write(chunk); });
    input.end();
  });
});

// An unfinished character at the end of the input still shows, as a replacement character.
(function() {
  var input = new stream.PassThrough();
  var rl = readline.createInterface({ input: input });
  var lines = [];
  rl.on('line', function(line) { lines.push(line); });
  rl.on('close', common.mustCall(function() { common.deepEqual(lines, ['ab\ufffd']); }));
  input.end(new Buffer([0x61, 0x62, 0xe4, 0xb8]));
})();

// A plain writable stand-in for an output.
function Output(columns) {
  EventEmitter.call(this);
  this.data = '';
  if (columns) this.columns = columns;
}
util.inherits(Output, EventEmitter);
Output.prototype.write = function(s) { this.data += s; return true; };
Output.prototype.take = function() { var d = this.data; this.data = ''; return d; };

// A terminal's input: records raw mode, pause and resume.
function TermInput() {
  EventEmitter.call(this);
  this.raw = [];
  this.calls = [];
}
util.inherits(TermInput, EventEmitter);
TermInput.prototype.setRawMode = function(mode) { this.raw.push(mode); };
TermInput.prototype.pause = function() { this.calls.push('pause'); };
TermInput.prototype.resume = function() { this.calls.push('resume'); };
TermInput.prototype.type = function(s) { this.emit('data', new Buffer(s)); };

function terminal(options) {
  options = options || {};
  var input = new TermInput();
  var output = new Output(options.columns === undefined ? 80 : options.columns);
  var rl = readline.createInterface({ input: input, output: output, terminal: true,
                                      completer: options.completer });
  rl.lines = [];
  rl.on('line', function(line) { rl.lines.push(line); });
  output.take();
  return { input: input, output: output, rl: rl };
}

// Construction: both forms, without new, the completer check, the terminal default.
(function() {
  var input = new stream.PassThrough();
  var ttyOut = new Output(80);
  ttyOut.isTTY = true;
  common.ok(readline.Interface({ input: input }) instanceof readline.Interface);
  common.equal(readline.Interface({ input: input, output: ttyOut }).terminal, true);
  common.equal(readline.createInterface(input, new Output()).terminal, false);
  common.equal(readline.createInterface(input, ttyOut, null, false).terminal, false);
  common.throws(function() { readline.createInterface(input, null, 'nope'); },
                'Argument \'completer\' must be a function', TypeError);
  var rl = readline.createInterface(input, new Output());
  common.throws(function() { rl._writeToOutput(5); }, 'stringToWrite must be a string', TypeError);
  common.equal(rl.columns, Infinity);
  common.equal(rl._getDisplayPos(new Array(500).join('x')).rows, 0);
  rl.close();
})();

// question: the answer goes to the callback, not to 'line'; the old prompt comes back.
(function() {
  var input = new stream.PassThrough();
  var output = new Output();
  var rl = readline.createInterface(input, output);
  rl.setPrompt('$ ');
  var lines = [];
  rl.on('line', function(line) { lines.push(line); });
  rl.question('name? ', common.mustCall(function(answer) {
    common.equal(answer, 'kesh');
    common.equal(rl._prompt, '$ ');
  }));
  rl.question('ignored? ', function() { common.fail('a second question while one is open'); });
  common.equal(output.data, 'name? name? ');
  input.write('kesh\nnext\n');
  setImmediate(common.mustCall(function() {
    common.deepEqual(lines, ['next']);
    rl.close();
  }));
})();

// pause, resume and close: events only on a change, close once, raw mode left at close.
(function() {
  var t = terminal();
  var events = [];
  ['pause', 'resume', 'close'].forEach(function(name) {
    t.rl.on(name, function() { events.push(name); });
  });
  common.equal(t.rl.pause(), t.rl);
  t.rl.pause();
  common.equal(t.rl.resume(), t.rl);
  t.rl.resume();
  t.rl.close();
  t.rl.close();
  common.deepEqual(events, ['pause', 'resume', 'pause', 'close']);
  common.deepEqual(t.input.raw, [true, false]);
  common.deepEqual(t.input.calls, ['resume', 'pause', 'resume', 'pause']);
  t.input.type('after\r');
  common.deepEqual(t.rl.lines, [], 'a closed interface reads nothing');
})();

// Line ends on a terminal: a line feed right after a return is not another line.
(function() {
  var t = terminal();
  t.input.type('a\r\nb\nc\r\rd');
  common.deepEqual(t.rl.lines, ['a', 'b', 'c', '']);
  t.input.emit('end');
  common.deepEqual(t.rl.lines, ['a', 'b', 'c', '', 'd'], 'the open line at the end');
  common.ok(t.rl.closed);
})();

// History: no repeats in a row, empty lines not kept, at most 30 entries.
(function() {
  var t = terminal();
  t.input.type('one\rone\r\rtwo\r');
  common.deepEqual(t.rl.history, ['two', 'one']);
  common.deepEqual(t.rl.lines, ['one', 'one', '', 'two']);
  for (var i = 0; i < 31; i++) t.input.type('line ' + i + '\r');
  common.equal(t.rl.history.length, 30);
  common.equal(t.rl.history[0], 'line 30');
  common.equal(t.rl.history[29], 'line 1');
  t.input.type('\x1b[A\x1b[A\x1b[B');
  common.equal(t.rl.line, 'line 30');
  t.input.type('\x1b[B');
  common.equal(t.rl.line, '');
  common.equal(t.rl.historyIndex, -1);
})();

// Editing keys: [keys, line, cursor].
var editCases = [
  ['abc\x04', 'abc', 3],                 // ctrl-d at the end does nothing
  ['abc\x01\x04', 'bc', 0],              // ctrl-d deletes right
  ['foo bar\x17', 'foo ', 4],
  ['foo.bar\x17\x17', 'foo', 3],
  ['foo bar\x01\x1b[1;5C\x1b[3;5~', 'foo ', 4],  // ctrl-right, ctrl-delete
  ['foo bar baz\x1bb\x1bb\x1bd', 'foo baz', 4],
  ['a b\x01\x1b[3;6~', '', 0],           // ctrl-shift-delete: to the end
  ['ab\ud83d\ude00\x7f', 'ab', 2],       // a character of two units goes at once
  ['ab\ud83d\ude00c\x1b[D\x08', 'abc', 2],
  ['abc\x1b', 'abc', 3]                   // escape is ignored
];
editCases.forEach(function(c) {
  var t = terminal();
  t.input.type(c[0]);
  common.equal(t.rl.line, c[1], JSON.stringify(c[0]));
  common.equal(t.rl.cursor, c[2], JSON.stringify(c[0]) + ' cursor');
});

// write: text is inserted and accepted at line ends; a key object acts as that key.
(function() {
  var t = terminal();
  t.rl.write('hello\nwor');
  common.deepEqual(t.rl.lines, ['hello']);
  t.rl.write(null, { name: 'left' });
  t.rl.write(null, { ctrl: true, shift: true, name: 'backspace' });
  common.equal(t.rl.line, 'r');
  t.rl.write(null, { ctrl: true, name: 'u' });
  t.rl.write(new Buffer('\u4e2d'));
  common.equal(t.rl.line, '\u4e2d');
})();

// Ctrl-C and Ctrl-Z go to listeners when there are some; ctrl-c without one closes.
(function() {
  var t = terminal();
  t.rl.on('SIGINT', common.mustCall());
  t.rl.on('SIGTSTP', common.mustCall());
  t.input.type('\x03\x1a');
  common.ok(!t.rl.closed);
  var u = terminal();
  u.input.type('\x03');
  common.ok(u.rl.closed);
})();

// Redraws: a prompt and line that fill the row exactly get one more space; the cursor goes
// back to its column; ctrl-l clears the screen first; a resize redraws.
(function() {
  var t = terminal({ columns: 10 });
  t.input.type('abcdefgh');
  common.equal(t.output.take(), 'abcdefg\x1b[1G\x1b[0J> abcdefgh \x1b[1G');
  t.input.type('\x1b[D');
  common.equal(t.output.take(), '\x1b[1A\x1b[1G\x1b[0J> abcdefgh \x1b[10G\x1b[1A');
  t.input.type('\x0c');
  common.equal(t.output.take(), '\x1b[1;1H\x1b[0J\x1b[1G\x1b[0J> abcdefgh \x1b[10G\x1b[1A');
  t.output.emit('resize');
  common.equal(t.output.take(), '\x1b[1G\x1b[0J> abcdefgh \x1b[10G\x1b[1A');
})();

// A wide character never starts in the last column: the cursor on one there is at the
// start of the next row.
(function() {
  var t = terminal({ columns: 5 });
  t.rl.line = 'ab\u4e2d';
  t.rl.cursor = 2;
  common.deepEqual(t.rl._getCursorPos(), { cols: 0, rows: 1 });
  common.deepEqual(t.rl._getDisplayPos('> ab\u4e2d'), { cols: 2, rows: 1 });
})();

// Completion: the columns of groups and the common prefix; sync and async completers; a
// completer that throws or answers in the wrong shape changes nothing and leaves the
// interface running.
(function() {
  var t = terminal({ completer: function(line) { return [['ab', 'ac', '', 'x'], line]; } });
  t.input.type('a');
  t.output.take();
  t.input.type('\t');
  common.equal(t.output.take(), '\r\nab  ac  \r\n\r\nx   \r\n\r\n\x1b[1G\x1b[0J> a\x1b[4G');
  common.equal(t.rl.line, 'a');

  var narrow = terminal({ columns: 14, completer: function(line) {
    return [['one', 'two', 'three', 'four', 'five'], ''];
  } });
  narrow.input.type('\t');
  common.equal(narrow.output.take().split('\r\n').slice(1, 5).join('|'),
               'one    two|three  four|five   |');

  var unknownWidth = terminal({ columns: 0, completer: function() { return [['aa', 'ab'], 'a']; } });
  unknownWidth.input.type('a\t');
  common.ok(/aa  ab\r\n/.test(unknownWidth.output.take()), 'one row without a width');

  var prefix = terminal({ completer: function() { return [['require(', 'repeat'], 'r']; } });
  prefix.input.type('r\t');
  common.equal(prefix.rl.line, 're');

  var later = terminal({ completer: function(line, callback) {
    setImmediate(function() { callback(null, [['console'], 'con']); });
  } });
  later.input.type('con\t');
  common.ok(later.rl.paused, 'paused while the completer works');
  setImmediate(common.mustCall(function() {
    common.equal(later.rl.line, 'console');
    common.ok(!later.rl.paused);
  }));

  [function() { throw new Error('completer bug'); },
   function() { return null; },
   function() { return 'abc'; },
   function() { return [null, 'a']; },
   function() { return [[3, 'abc'], 'a']; },
   function(line, cb) { cb(new Error('failed')); },
   function(line, cb) { cb(null, [['abc'], 'a']); cb(null, [['axe'], 'a']); }
  ].forEach(function(completer, i) {
    var bad = terminal({ completer: completer });
    bad.input.type('a\t');
    common.equal(bad.rl.line, i === 4 || i === 6 ? 'abc' : 'a', 'completer ' + i);
    common.ok(!bad.rl.paused, 'completer ' + i + ' left it paused');
  });
})();

// The cursor helpers: [call, output].
var cursorCases = [
  [function(s) { readline.cursorTo(s, 1); }, '\x1b[2G'],
  [function(s) { readline.cursorTo(s, 1, 2); }, '\x1b[3;2H'],
  [function(s) { readline.cursorTo(s); }, ''],
  [function(s) { readline.moveCursor(s, -2, 3); }, '\x1b[2D\x1b[3B'],
  [function(s) { readline.moveCursor(s, 4, -1); }, '\x1b[4C\x1b[1A'],
  [function(s) { readline.moveCursor(s, 0, 0); }, ''],
  [function(s) { readline.clearLine(s, -1); }, '\x1b[1K'],
  [function(s) { readline.clearLine(s, 1); }, '\x1b[0K'],
  [function(s) { readline.clearLine(s, 0); }, '\x1b[2K'],
  [function(s) { readline.clearScreenDown(s); }, '\x1b[0J']
];
cursorCases.forEach(function(c) {
  var out = new Output();
  c[0](out);
  common.equal(out.data, c[1], c[0].toString());
  c[0](null);
  c[0](undefined);
});
common.throws(function() { readline.cursorTo(new Output(), undefined, 2); },
              'Can\'t set cursor row without also setting it\'s column');

// Widths: [text, columns].
[['abc', 3], ['\u4e2d\u6587', 4], ['\x1b[31mab\x1b[39m', 2], ['\ud83d\ude00', 1],
 ['\uff01x', 3], ['\u3042\u303f', 3], ['', 0]].forEach(function(c) {
  common.equal(readline.getStringWidth(c[0]), c[1], JSON.stringify(c[0]));
});
[[0x10ff, false], [0x1100, true], [0x115f, true], [0x303f, false], [0x3250, true],
 [0xa4c6, true], [0xa4c7, false], [0x1f251, true], [0x3fffd, true], [0x3fffe, false],
 [NaN, false]].forEach(function(c) {
  common.equal(readline.isFullWidthCodePoint(c[0]), c[1], c[0].toString(16));
});
common.equal(readline.codePointAt('a\ud83d\ude00', 1), 0x1f600);
common.equal(readline.codePointAt('\ud83dx', 0), 0xd83d);
common.equal(readline.stripVTControlCharacters('\x1b[1;5Ca\x1bbc\x1b[31m'), 'ac');
