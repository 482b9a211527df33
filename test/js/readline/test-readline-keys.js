// Key decoding of terminal input: every kind of key, sequences and characters cut between
// chunks, invalid UTF-8, a lone escape, and decoding only while someone listens.
'use strict';

var common = require('../../common');
var readline = require('readline');
var EventEmitter = require('events').EventEmitter;

function keyStream() {
  var stream = new EventEmitter();
  stream.keys = [];
  readline.emitKeypressEvents(stream);
  stream.on('keypress', function(ch, key) {
    if (!key) return stream.keys.push([ch]);
    var seen = [ch, key.name, (key.ctrl ? 'C' : '') + (key.meta ? 'M' : '') + (key.shift ? 'S' : '')];
    if (key.code !== undefined) seen.push(key.code);
    stream.keys.push(seen);
  });
  return stream;
}

// [input, keys as [character, name, modifiers, code]]
var cases = [
  ['a', [['a', 'a', '']]],
  ['A', [['A', 'a', 'S']]],
  ['1', [['1']]],
  ['\u4e2d', [['\u4e2d']]],
  ['\ud83d\ude00', [['\ud83d\ude00']]],
  ['\r\n\t', [['\r', 'return', ''], ['\n', 'enter', ''], ['\t', 'tab', '']]],
  ['\x7f\b\x1b\x7f', [['\x7f', 'backspace', ''], ['\b', 'backspace', ''],
                      [undefined, 'backspace', 'M']]],
  [' \x1b ', [[' ', 'space', ''], [undefined, 'space', 'M']]],
  ['\x01\x1a', [['\x01', 'a', 'C'], ['\x1a', 'z', 'C']]],
  ['\x1bb\x1bB\x1b7', [[undefined, 'b', 'M'], [undefined, 'b', 'MS'], [undefined, '7', 'M']]],
  ['\x1b[A\x1bOB\x1b[C\x1bOD', [[undefined, 'up', '', '[A'], [undefined, 'down', '', 'OB'],
                                [undefined, 'right', '', '[C'], [undefined, 'left', '', 'OD']]],
  ['\x1b[1;5C\x1b[1;2D\x1b[1;3A\x1b[3;5~', [[undefined, 'right', 'C', '[C'],
                                           [undefined, 'left', 'S', '[D'],
                                           [undefined, 'up', 'M', '[A'],
                                           [undefined, 'delete', 'C', '[3~']]],
  ['\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[2~\x1b[5~\x1b[6~',
   [[undefined, 'home', '', '[H'], [undefined, 'end', '', '[F'], [undefined, 'home', '', '[1~'],
    [undefined, 'end', '', '[4~'], [undefined, 'insert', '', '[2~'],
    [undefined, 'pageup', '', '[5~'], [undefined, 'pagedown', '', '[6~']]],
  ['\x1bOP\x1b[[A\x1b[15~\x1b[24~', [[undefined, 'f1', '', 'OP'], [undefined, 'f1', '', '[[A'],
                                     [undefined, 'f5', '', '[15~'], [undefined, 'f12', '', '[24~']]],
  ['\x1b[a\x1bOa\x1b[Z\x1b[3$\x1b[8^', [[undefined, 'up', 'S', '[a'], [undefined, 'up', 'C', 'Oa'],
                                        [undefined, 'tab', 'S', '[Z'],
                                        [undefined, 'delete', 'S', '[3$'],
                                        [undefined, 'end', 'C', '[8^']]],
  ['\x1b[99~', [[undefined, 'undefined', '', '[99~']]],
  ['ab\x1b[Dc', [['a', 'a', ''], ['b', 'b', ''], [undefined, 'left', '', '[D'], ['c', 'c', '']]]
];

cases.forEach(function(c) {
  var whole = keyStream();
  whole.emit('data', new Buffer(c[0]));
  common.deepEqual(whole.keys, c[1], JSON.stringify(c[0]));
  // Already decoded text (a stream with an encoding) gives the same keys.
  var text = keyStream();
  text.emit('data', c[0]);
  common.deepEqual(text.keys, c[1], JSON.stringify(c[0]) + ' as text');
});

// Cut at every byte: a character or escape sequence split between chunks still gives its
// key once the rest arrives.
cases.forEach(function(c) {
  var bytes = new Buffer(c[0]);
  for (var cut = 1; cut < bytes.length; cut++) {
    var s = keyStream();
    s.emit('data', bytes.slice(0, cut));
    s.emit('data', bytes.slice(cut));
    common.deepEqual(s.keys, c[1], JSON.stringify(c[0]) + ' cut at ' + cut);
  }
});

// Invalid UTF-8 reads as replacement characters and the keys after it still come.
var invalid = keyStream();
invalid.emit('data', new Buffer([0xff, 0x61, 0xc3, 0x28]));
common.deepEqual(invalid.keys, [['\ufffd'], ['a', 'a', ''], ['\ufffd'], ['(']]);

// No decoding while nobody listens; a new 'keypress' listener starts it again; a second
// emitKeypressEvents does not decode twice.
var quiet = new EventEmitter();
readline.emitKeypressEvents(quiet);
readline.emitKeypressEvents(quiet);
var heard = [];
function listener(ch) { heard.push(ch); }
quiet.on('keypress', listener);
quiet.emit('data', new Buffer('x'));
quiet.removeListener('keypress', listener);
quiet.emit('data', new Buffer('y'));
common.equal(EventEmitter.listenerCount(quiet, 'data'), 0, 'the data listener left');
quiet.on('keypress', listener);
quiet.emit('data', new Buffer('z'));
common.deepEqual(heard, ['x', 'z']);

// A lone escape at the end of the input is the escape key once no more of a sequence comes;
// an escape followed soon by a letter is meta and that letter.
var lone = keyStream();
lone.emit('data', new Buffer('q\x1b'));
common.deepEqual(lone.keys, [['q', 'q', '']]);
setTimeout(common.mustCall(function() {
  common.deepEqual(lone.keys, [['q', 'q', ''], ['\x1b', 'escape', '']]);
}), 200);

var meta = keyStream();
meta.emit('data', new Buffer('\x1b'));
setTimeout(common.mustCall(function() {
  meta.emit('data', new Buffer('f'));
  common.deepEqual(meta.keys, [[undefined, 'f', 'M']]);
}), 5);
