'use strict';

// Line reading: plain lines from any readable stream, and on a terminal a small line editor
// with key decoding, history, tab completion and redraws that know East Asian wide characters.

var kHistorySize = 30;

var util = require('util');
var EventEmitter = require('events').EventEmitter;
var StringDecoder = require('string_decoder').StringDecoder;

// A line ends with a line feed (optionally after a carriage return) or a lone carriage return.
var lineEnding = /\r?\n|\r(?!\n)/;

exports.createInterface = function(input, output, completer, terminal) {
  if (arguments.length === 1) {
    output = input.output;
    completer = input.completer;
    terminal = input.terminal;
    input = input.input;
  }
  return new Interface(input, output, completer, terminal);
};


function Interface(input, output, completer, terminal) {
  if (arguments.length === 1) {
    output = input.output;
    completer = input.completer;
    terminal = input.terminal;
    input = input.input;
  }
  if (!(this instanceof Interface))
    return new Interface(input, output, completer, terminal);

  this._sawReturn = false;
  EventEmitter.call(this);

  completer = completer || function() { return []; };
  if (typeof completer !== 'function')
    throw new TypeError('Argument \'completer\' must be a function');

  if (terminal === undefined && !(output === null || output === undefined))
    terminal = !!output.isTTY;

  var self = this;

  this.output = output;
  this.input = input;
  this.completer = completer.length === 2 ? completer : function(line, callback) {
    callback(null, completer(line));
  };
  this.setPrompt('> ');
  this.terminal = !!terminal;

  if (!this.terminal) {
    input.on('data', ondata);
    input.on('end', onend);
    this.once('close', function() {
      input.removeListener('data', ondata);
      input.removeListener('end', onend);
    });
    this._decoder = new StringDecoder('utf8');
  } else {
    emitKeypressEvents(input);
    input.on('keypress', onkeypress);
    input.on('end', ontermend);

    this.line = '';
    this._setRawMode(true);
    this.cursor = 0;
    this.history = [];
    this.historyIndex = -1;

    if (output !== null && output !== undefined)
      output.on('resize', onresize);

    this.once('close', function() {
      input.removeListener('keypress', onkeypress);
      input.removeListener('end', ontermend);
      if (output !== null && output !== undefined)
        output.removeListener('resize', onresize);
    });
  }

  input.resume();

  function ondata(data) {
    self._normalWrite(data);
  }

  function onend() {
    // Bytes of a character cut off by the end still show, as a replacement character.
    var rest = (self._line_buffer || '') + self._decoder.end();
    self._line_buffer = null;
    if (rest.length > 0) self.emit('line', rest);
    self.close();
  }

  function ontermend() {
    if (typeof self.line === 'string' && self.line.length > 0)
      self.emit('line', self.line);
    self.close();
  }

  function onkeypress(s, key) {
    self._ttyWrite(s, key);
  }

  function onresize() {
    self._refreshLine();
  }
}
util.inherits(Interface, EventEmitter);
exports.Interface = Interface;


Object.defineProperty(Interface.prototype, 'columns', {
  configurable: true,
  enumerable: true,
  get: function() {
    if (this.output && this.output.columns) return this.output.columns;
    return Infinity;
  }
});


Interface.prototype.setPrompt = function(prompt) {
  this._prompt = prompt;
};


Interface.prototype._setRawMode = function(mode) {
  if (typeof this.input.setRawMode === 'function')
    return this.input.setRawMode(mode);
};


Interface.prototype.prompt = function(preserveCursor) {
  if (this.paused) this.resume();
  if (this.terminal) {
    if (!preserveCursor) this.cursor = 0;
    this._refreshLine();
  } else {
    this._writeToOutput(this._prompt);
  }
};


Interface.prototype.question = function(query, cb) {
  if (typeof cb !== 'function') return;
  if (this._questionCallback) {
    this.prompt();
    return;
  }
  this._oldPrompt = this._prompt;
  this.setPrompt(query);
  this._questionCallback = cb;
  this.prompt();
};


Interface.prototype._onLine = function(line) {
  if (this._questionCallback) {
    var cb = this._questionCallback;
    this._questionCallback = null;
    this.setPrompt(this._oldPrompt);
    cb(line);
  } else {
    this.emit('line', line);
  }
};


Interface.prototype._writeToOutput = function(stringToWrite) {
  if (typeof stringToWrite !== 'string')
    throw new TypeError('stringToWrite must be a string');
  if (this.output !== null && this.output !== undefined)
    this.output.write(stringToWrite);
};


Interface.prototype._addHistory = function() {
  if (this.line.length === 0) return '';

  if (this.history.length === 0 || this.history[0] !== this.line) {
    this.history.unshift(this.line);
    if (this.history.length > kHistorySize) this.history.pop();
  }

  this.historyIndex = -1;
  return this.history[0];
};


// The whole redraw goes out in one write, so the terminal never shows half of it.
Interface.prototype._refreshLine = function() {
  var line = this._prompt + this.line;
  var linePos = this._getDisplayPos(line);
  var cursorPos = this._getCursorPos();

  var prevRows = this.prevRows || 0;
  var out = prevRows > 0 ? moveCursorCode(0, -prevRows) : '';
  out += '\x1b[1G\x1b[0J' + line;
  // A line that fills its last row exactly leaves the terminal's cursor waiting to wrap;
  // one more character makes it take the new row.
  if (linePos.cols === 0) out += ' ';
  out += '\x1b[' + (cursorPos.cols + 1) + 'G';
  var diff = linePos.rows - cursorPos.rows;
  if (diff > 0) out += moveCursorCode(0, -diff);
  this._writeToOutput(out);
  this.prevRows = cursorPos.rows;
};


Interface.prototype.close = function() {
  if (this.closed) return;
  this.pause();
  if (this.terminal) this._setRawMode(false);
  this.closed = true;
  this.emit('close');
};


Interface.prototype.pause = function() {
  if (this.paused) return this;
  this.input.pause();
  this.paused = true;
  this.emit('pause');
  return this;
};


Interface.prototype.resume = function() {
  if (!this.paused) return this;
  this.input.resume();
  this.paused = false;
  this.emit('resume');
  return this;
};


Interface.prototype.write = function(d, key) {
  if (this.paused) this.resume();
  this.terminal ? this._ttyWrite(d, key) : this._normalWrite(d);
};


Interface.prototype._normalWrite = function(b) {
  if (b === undefined) return;
  var string = typeof b === 'string' ? b : this._decoder.write(b);
  if (this._sawReturn) {
    if (string.charCodeAt(0) === 10) string = string.slice(1);
    this._sawReturn = false;
  }

  // Only the new part is searched: the buffered tail is known to hold no line end.
  var newPartContainsEnding = lineEnding.test(string);

  if (this._line_buffer) {
    string = this._line_buffer + string;
    this._line_buffer = null;
  }
  if (newPartContainsEnding) {
    this._sawReturn = string.charCodeAt(string.length - 1) === 13;
    var lines = string.split(lineEnding);
    this._line_buffer = lines.pop();
    for (var i = 0; i < lines.length; i++)
      this._onLine(lines[i]);
  } else if (string) {
    this._line_buffer = string;
  }
};


Interface.prototype._insertString = function(c) {
  if (this.cursor < this.line.length) {
    this.line = this.line.slice(0, this.cursor) + c + this.line.slice(this.cursor);
    this.cursor += c.length;
    this._refreshLine();
  } else {
    this.line += c;
    this.cursor += c.length;
    if (this._getCursorPos().cols === 0) {
      this._refreshLine();
    } else {
      this._writeToOutput(c);
    }
    // A wide character may have wrapped: this redraws when the row changed.
    this._moveCursor(0);
  }
};


Interface.prototype._tabComplete = function() {
  var self = this;
  var done = false;

  self.pause();
  try {
    self.completer(self.line.slice(0, self.cursor), oncomplete);
  } catch (e) {
    // A completer that throws completes nothing; the line stays editable.
    oncomplete(e);
  }

  function oncomplete(err, rv) {
    if (done) return;
    done = true;
    self.resume();
    if (err || !Array.isArray(rv) || !Array.isArray(rv[0])) return;

    var completions = rv[0].filter(function(c) { return typeof c === 'string'; });
    var completeOn = typeof rv[1] === 'string' ? rv[1] : '';
    if (completions.length === 0) return;

    if (completions.length === 1) {
      self._insertString(completions[0].slice(completeOn.length));
    } else {
      self._writeToOutput('\r\n');
      var width = 0;
      for (var i = 0; i < completions.length; i++)
        width = Math.max(width, getStringWidth(completions[i]));
      width += 2;
      var maxColumns = Math.floor(self.columns / width) || 1;
      var group = [];
      for (i = 0; i < completions.length; i++) {
        if (completions[i] === '') {
          writeGroup(self, group, width, maxColumns);
          group = [];
        } else {
          group.push(completions[i]);
        }
      }
      writeGroup(self, group, width, maxColumns);

      var prefix = commonPrefix(completions.filter(function(c) { return c !== ''; }));
      if (prefix.length > completeOn.length)
        self._insertString(prefix.slice(completeOn.length));
    }
    self._refreshLine();
  }
};

// Lays a group of completions out row by row in cells of `width` columns. Without a known
// width the group takes one row.
function writeGroup(self, group, width, maxColumns) {
  if (group.length === 0) return;
  if (!isFinite(maxColumns)) maxColumns = group.length;
  var out = '';
  for (var row = 0; row * maxColumns < group.length; row++) {
    for (var col = 0; col < maxColumns; col++) {
      var idx = row * maxColumns + col;
      if (idx >= group.length) break;
      var item = group[idx];
      out += item;
      if (col < maxColumns - 1) out += spaces(width - getStringWidth(item));
    }
    out += '\r\n';
  }
  self._writeToOutput(out + '\r\n');
}

function spaces(n) {
  var s = '';
  while (n-- > 0) s += ' ';
  return s;
}

function commonPrefix(strings) {
  if (strings.length === 0) return '';
  var sorted = strings.slice().sort();
  var min = sorted[0];
  var max = sorted[sorted.length - 1];
  for (var i = 0; i < min.length; i++) {
    if (min[i] !== max[i]) return min.slice(0, i);
  }
  return min;
}


// Word motions: a run of punctuation, or of word characters, with the blanks beside it.
var wordLeftRe = /([^\w\s]+|\w+|)\s*$/;
var wordRightRe = /^(\s+|\W+|\w+)\s*/;

Interface.prototype._wordLeft = function() {
  if (this.cursor > 0) {
    var match = this.line.slice(0, this.cursor).match(wordLeftRe);
    this._moveCursor(-match[0].length);
  }
};


Interface.prototype._wordRight = function() {
  if (this.cursor < this.line.length) {
    var match = this.line.slice(this.cursor).match(wordRightRe);
    this._moveCursor(match[0].length);
  }
};


// Characters outside the first plane are two string units; the cursor never stops between them.
function unitsBefore(str, index) {
  var low = str.charCodeAt(index - 1);
  if (index >= 2 && low >= 0xDC00 && low <= 0xDFFF) {
    var high = str.charCodeAt(index - 2);
    if (high >= 0xD800 && high <= 0xDBFF) return 2;
  }
  return 1;
}

function unitsAt(str, index) {
  return codePointAt(str, index) >= 0x10000 ? 2 : 1;
}


Interface.prototype._deleteLeft = function() {
  if (this.cursor > 0 && this.line.length > 0) {
    var n = unitsBefore(this.line, this.cursor);
    this.line = this.line.slice(0, this.cursor - n) + this.line.slice(this.cursor);
    this.cursor -= n;
    this._refreshLine();
  }
};


Interface.prototype._deleteRight = function() {
  var n = unitsAt(this.line, this.cursor);
  this.line = this.line.slice(0, this.cursor) + this.line.slice(this.cursor + n);
  this._refreshLine();
};


Interface.prototype._deleteWordLeft = function() {
  if (this.cursor > 0) {
    var leading = this.line.slice(0, this.cursor);
    var match = leading.match(wordLeftRe);
    leading = leading.slice(0, leading.length - match[0].length);
    this.line = leading + this.line.slice(this.cursor);
    this.cursor = leading.length;
    this._refreshLine();
  }
};


Interface.prototype._deleteWordRight = function() {
  if (this.cursor < this.line.length) {
    var trailing = this.line.slice(this.cursor);
    var match = trailing.match(wordRightRe);
    this.line = this.line.slice(0, this.cursor) + trailing.slice(match[0].length);
    this._refreshLine();
  }
};


Interface.prototype._deleteLineLeft = function() {
  this.line = this.line.slice(this.cursor);
  this.cursor = 0;
  this._refreshLine();
};


Interface.prototype._deleteLineRight = function() {
  this.line = this.line.slice(0, this.cursor);
  this._refreshLine();
};


Interface.prototype.clearLine = function() {
  this._moveCursor(+Infinity);
  this._writeToOutput('\r\n');
  this.line = '';
  this.cursor = 0;
  this.prevRows = 0;
};


Interface.prototype._line = function() {
  var line = this._addHistory();
  this.clearLine();
  this._onLine(line);
};


Interface.prototype._historyNext = function() {
  if (this.historyIndex > 0) {
    this.historyIndex--;
    this.line = this.history[this.historyIndex];
    this.cursor = this.line.length;
    this._refreshLine();
  } else if (this.historyIndex === 0) {
    this.historyIndex = -1;
    this.cursor = 0;
    this.line = '';
    this._refreshLine();
  }
};


Interface.prototype._historyPrev = function() {
  if (this.historyIndex + 1 < this.history.length) {
    this.historyIndex++;
    this.line = this.history[this.historyIndex];
    this.cursor = this.line.length;
    this._refreshLine();
  }
};


// Display columns and rows that `str` takes from the start of a row.
Interface.prototype._getDisplayPos = function(str) {
  var offset = 0;
  var col = this.columns;
  var row = 0;
  str = stripVTControlCharacters(str);
  for (var i = 0, len = str.length; i < len; i++) {
    var code = codePointAt(str, i);
    if (code >= 0x10000) i++;
    if (code === 0x0a) {
      offset = 0;
      row += 1;
      continue;
    }
    if (isFullWidthCodePoint(code)) {
      // A wide character does not start in the last column: the terminal leaves it empty.
      if ((offset + 1) % col === 0) offset++;
      offset += 2;
    } else {
      offset++;
    }
  }
  var cols = offset % col;
  var rows = row + (offset - cols) / col;
  return { cols: cols, rows: rows };
};


Interface.prototype._getCursorPos = function() {
  var columns = this.columns;
  var dispPos = this._getDisplayPos(this._prompt + this.line.slice(0, this.cursor));
  var cols = dispPos.cols;
  var rows = dispPos.rows;
  if (cols + 1 === columns && this.cursor < this.line.length &&
      isFullWidthCodePoint(codePointAt(this.line, this.cursor))) {
    rows++;
    cols = 0;
  }
  return { cols: cols, rows: rows };
};


Interface.prototype._moveCursor = function(dx) {
  var oldcursor = this.cursor;
  var oldPos = this._getCursorPos();
  this.cursor += dx;

  if (this.cursor < 0) this.cursor = 0;
  else if (this.cursor > this.line.length) this.cursor = this.line.length;

  var newPos = this._getCursorPos();
  if (oldPos.rows === newPos.rows) {
    var diffWidth = this.cursor < oldcursor ?
        -getStringWidth(this.line.slice(this.cursor, oldcursor)) :
        getStringWidth(this.line.slice(oldcursor, this.cursor));
    moveCursor(this.output, diffWidth, 0);
    this.prevRows = newPos.rows;
  } else {
    this._refreshLine();
  }
};


Interface.prototype._ttyWrite = function(s, key) {
  key = key || {};

  if (key.name === 'escape') return;

  if (key.ctrl && key.shift) {
    switch (key.name) {
      case 'backspace':
        this._deleteLineLeft();
        break;
      case 'delete':
        this._deleteLineRight();
        break;
    }

  } else if (key.ctrl) {
    switch (key.name) {
      case 'c':
        if (EventEmitter.listenerCount(this, 'SIGINT') > 0) {
          this.emit('SIGINT');
        } else {
          this.close();
        }
        break;

      case 'h':
        this._deleteLeft();
        break;

      case 'd':
        if (this.cursor === 0 && this.line.length === 0) {
          this.close();
        } else if (this.cursor < this.line.length) {
          this._deleteRight();
        }
        break;

      case 'u':
        this.cursor = 0;
        this.line = '';
        this._refreshLine();
        break;

      case 'k':
        this._deleteLineRight();
        break;

      case 'a':
        this._moveCursor(-Infinity);
        break;

      case 'e':
        this._moveCursor(+Infinity);
        break;

      case 'b':
        this._moveCursor(-unitsBefore(this.line, this.cursor));
        break;

      case 'f':
        this._moveCursor(+unitsAt(this.line, this.cursor));
        break;

      case 'l':
        cursorTo(this.output, 0, 0);
        clearScreenDown(this.output);
        this._refreshLine();
        break;

      case 'n':
        this._historyNext();
        break;

      case 'p':
        this._historyPrev();
        break;

      case 'z':
        this._suspend();
        break;

      case 'w':
      case 'backspace':
        this._deleteWordLeft();
        break;

      case 'delete':
        this._deleteWordRight();
        break;

      case 'left':
        this._wordLeft();
        break;

      case 'right':
        this._wordRight();
        break;
    }

  } else if (key.meta) {
    switch (key.name) {
      case 'b':
        this._wordLeft();
        break;

      case 'f':
        this._wordRight();
        break;

      case 'd':
      case 'delete':
        this._deleteWordRight();
        break;

      case 'backspace':
        this._deleteWordLeft();
        break;
    }

  } else {
    // A carriage return matters only to a line feed that directly follows it.
    if (this._sawReturn && key.name !== 'enter')
      this._sawReturn = false;

    switch (key.name) {
      case 'return':
        this._sawReturn = true;
        this._line();
        break;

      case 'enter':
        if (this._sawReturn) {
          this._sawReturn = false;
        } else {
          this._line();
        }
        break;

      case 'backspace':
        this._deleteLeft();
        break;

      case 'delete':
        this._deleteRight();
        break;

      case 'tab':
        this._tabComplete();
        break;

      case 'left':
        this._moveCursor(-unitsBefore(this.line, this.cursor));
        break;

      case 'right':
        this._moveCursor(+unitsAt(this.line, this.cursor));
        break;

      case 'home':
        this._moveCursor(-Infinity);
        break;

      case 'end':
        this._moveCursor(+Infinity);
        break;

      case 'up':
        this._historyPrev();
        break;

      case 'down':
        this._historyNext();
        break;

      default:
        if (Buffer.isBuffer(s)) s = s.toString('utf-8');
        if (typeof s === 'string' && s) {
          var lines = s.split(/\r\n|\n|\r/);
          for (var i = 0, len = lines.length; i < len; i++) {
            if (i > 0) this._line();
            this._insertString(lines[i]);
          }
        }
    }
  }
};


// Ctrl-Z: a 'SIGTSTP' listener decides; otherwise the process stops with the terminal in its
// normal mode and takes raw mode and the line back when it continues.
Interface.prototype._suspend = function() {
  if (EventEmitter.listenerCount(this, 'SIGTSTP') > 0) {
    this.emit('SIGTSTP');
    return;
  }
  var self = this;
  process.once('SIGCONT', function() {
    if (!self.paused) {
      // Reading starts afresh after a stop, so that keys typed later are seen.
      self.pause();
      self.emit('SIGCONT');
      if (EventEmitter.listenerCount(self, 'SIGCONT') === 0) self.resume();
    }
    self._setRawMode(true);
    self._refreshLine();
  });
  this._setRawMode(false);
  process.kill(process.pid, 'SIGTSTP');
};


// Key decoding.

// A function key: escapes, a prefix, then digits with an optional modifier and a final
// character, or a mouse report, or an optional modifier and a letter.
var functionKeyCodeRe =
    /^(?:\x1b+)(O|N|\[|\[\[)(?:(\d+)(?:;(\d+))?([~^$])|(?:M([@ #!a`])(.)(.))|(?:1;)?(\d+)?([a-zA-Z]))/;
var functionKeyCodeReAnywhere = new RegExp(functionKeyCodeRe.source.slice(1));
var metaKeyCodeRe = /^(?:\x1b)([a-zA-Z0-9])$/;
var metaKeyCodeReAnywhere = /(?:\x1b)([a-zA-Z0-9])/;
var escapeCodeReAnywhere = new RegExp([functionKeyCodeReAnywhere.source,
                                       metaKeyCodeReAnywhere.source,
                                       /\x1b./.source].join('|'), 'g');
var stripFunctionKeysRe = new RegExp(functionKeyCodeReAnywhere.source, 'g');
var stripMetaKeysRe = new RegExp(metaKeyCodeReAnywhere.source, 'g');

// The start of an escape sequence that the next chunk may complete.
var unfinishedEscapeRe = /\x1b+(?:(?:O|N|\[\[?)(?:\d+(?:;\d*)?)?)?$/;

// How long a lone escape at the end of the input waits for the rest of its sequence.
var kEscapeWait = 50;

function emitKeypressEvents(stream) {
  if (stream._keypressDecoder) return;
  stream._keypressDecoder = new StringDecoder('utf8');

  var pending = '';
  var pendingTimer = null;

  function onData(b) {
    if (EventEmitter.listenerCount(stream, 'keypress') > 0) {
      var text = typeof b === 'string' ? b : stream._keypressDecoder.write(b);
      if (pendingTimer) {
        clearTimeout(pendingTimer);
        pendingTimer = null;
      }
      text = pending + text;
      pending = '';
      var cut = text.indexOf('\x1b') === -1 ? -1 : text.search(unfinishedEscapeRe);
      if (cut !== -1) {
        pending = text.slice(cut);
        text = text.slice(0, cut);
        pendingTimer = setTimeout(flushPending, kEscapeWait);
        pendingTimer.unref();
      }
      if (text) emitKeys(stream, text);
    } else {
      stream.removeListener('data', onData);
      stream.on('newListener', onNewListener);
    }
  }

  function flushPending() {
    pendingTimer = null;
    var text = pending;
    pending = '';
    emitKeys(stream, text);
  }

  function onNewListener(event) {
    if (event === 'keypress') {
      stream.on('data', onData);
      stream.removeListener('newListener', onNewListener);
    }
  }

  if (EventEmitter.listenerCount(stream, 'keypress') > 0) {
    stream.on('data', onData);
  } else {
    stream.on('newListener', onNewListener);
  }
}
exports.emitKeypressEvents = emitKeypressEvents;


// Cuts decoded text into keys: each escape sequence is one, every other character another.
function emitKeys(stream, s) {
  if (s.length === 1) {
    emitKey(stream, s);
    return;
  }
  var start = 0;
  var match;
  escapeCodeReAnywhere.lastIndex = 0;
  while ((match = escapeCodeReAnywhere.exec(s)) !== null) {
    emitCharacters(stream, s, start, match.index);
    emitKey(stream, match[0]);
    start = escapeCodeReAnywhere.lastIndex;
  }
  emitCharacters(stream, s, start, s.length);
}

function emitCharacters(stream, s, start, end) {
  for (var i = start; i < end; i++) {
    if (codePointAt(s, i) >= 0x10000 && i + 1 < end) {
      emitKey(stream, s.slice(i, i + 2));
      i++;
    } else {
      emitKey(stream, s[i]);
    }
  }
}

var functionKeyNames = {
  // xterm and gnome-terminal
  'OP': 'f1', 'OQ': 'f2', 'OR': 'f3', 'OS': 'f4',
  // xterm, rxvt and the Cygwin console
  '[11~': 'f1', '[12~': 'f2', '[13~': 'f3', '[14~': 'f4',
  // the Linux console
  '[[A': 'f1', '[[B': 'f2', '[[C': 'f3', '[[D': 'f4', '[[E': 'f5',
  '[15~': 'f5', '[17~': 'f6', '[18~': 'f7', '[19~': 'f8', '[20~': 'f9', '[21~': 'f10',
  '[23~': 'f11', '[24~': 'f12',
  '[A': 'up', '[B': 'down', '[C': 'right', '[D': 'left', '[E': 'clear', '[F': 'end', '[H': 'home',
  'OA': 'up', 'OB': 'down', 'OC': 'right', 'OD': 'left', 'OE': 'clear', 'OF': 'end', 'OH': 'home',
  '[1~': 'home', '[2~': 'insert', '[3~': 'delete', '[4~': 'end', '[5~': 'pageup',
  '[6~': 'pagedown', '[[5~': 'pageup', '[[6~': 'pagedown', '[7~': 'home', '[8~': 'end'
};

// Codes that carry a modifier of their own: [name, 'shift' or 'ctrl'].
var modifiedKeyNames = {
  '[a': ['up', 'shift'], '[b': ['down', 'shift'], '[c': ['right', 'shift'],
  '[d': ['left', 'shift'], '[e': ['clear', 'shift'],
  '[2$': ['insert', 'shift'], '[3$': ['delete', 'shift'], '[5$': ['pageup', 'shift'],
  '[6$': ['pagedown', 'shift'], '[7$': ['home', 'shift'], '[8$': ['end', 'shift'],
  '[Z': ['tab', 'shift'],
  'Oa': ['up', 'ctrl'], 'Ob': ['down', 'ctrl'], 'Oc': ['right', 'ctrl'],
  'Od': ['left', 'ctrl'], 'Oe': ['clear', 'ctrl'],
  '[2^': ['insert', 'ctrl'], '[3^': ['delete', 'ctrl'], '[5^': ['pageup', 'ctrl'],
  '[6^': ['pagedown', 'ctrl'], '[7^': ['home', 'ctrl'], '[8^': ['end', 'ctrl']
};

function emitKey(stream, s) {
  var ch;
  var key = { sequence: s, name: undefined, ctrl: false, meta: false, shift: false };
  var parts;

  if (s === '\r') {
    key.name = 'return';
  } else if (s === '\n') {
    key.name = 'enter';
  } else if (s === '\t') {
    key.name = 'tab';
  } else if (s === '\b' || s === '\x7f' || s === '\x1b\x7f' || s === '\x1b\b') {
    key.name = 'backspace';
    key.meta = s.charAt(0) === '\x1b';
  } else if (s === '\x1b' || s === '\x1b\x1b') {
    key.name = 'escape';
    key.meta = s.length === 2;
  } else if (s === ' ' || s === '\x1b ') {
    key.name = 'space';
    key.meta = s.length === 2;
  } else if (s.length === 1 && s <= '\x1a') {
    key.name = String.fromCharCode(s.charCodeAt(0) + 96);
    key.ctrl = true;
  } else if (s.length === 1 && s >= 'a' && s <= 'z') {
    key.name = s;
  } else if (s.length === 1 && s >= 'A' && s <= 'Z') {
    key.name = s.toLowerCase();
    key.shift = true;
  } else if ((parts = metaKeyCodeRe.exec(s))) {
    key.meta = true;
    key.shift = /^[A-Z]$/.test(parts[1]);
    key.name = parts[1].toLowerCase();
  } else if ((parts = functionKeyCodeRe.exec(s))) {
    var code = (parts[1] || '') + (parts[2] || '') + (parts[4] || '') +
               (parts[5] || '') + (parts[6] || '') + (parts[7] || '') + (parts[9] || '');
    var modifier = (parts[3] || parts[8] || 1) - 1;
    key.ctrl = !!(modifier & 4);
    key.meta = !!(modifier & 10);
    key.shift = !!(modifier & 1);
    key.code = code;

    var modified = modifiedKeyNames[code];
    if (functionKeyNames.hasOwnProperty(code)) {
      key.name = functionKeyNames[code];
    } else if (modified) {
      key.name = modified[0];
      key[modified[1]] = true;
    } else {
      key.name = 'undefined';
    }
  }

  // One character, or one character outside the first plane.
  if (s.length === 1 || (s.length === 2 && codePointAt(s, 0) >= 0x10000)) ch = s;

  if (key.name === undefined) key = undefined;

  if (key || ch) stream.emit('keypress', ch, key);
}


// Terminal cursor helpers.

function moveCursorCode(dx, dy) {
  var out = '';
  if (dx < 0) out += '\x1b[' + (-dx) + 'D';
  else if (dx > 0) out += '\x1b[' + dx + 'C';
  if (dy < 0) out += '\x1b[' + (-dy) + 'A';
  else if (dy > 0) out += '\x1b[' + dy + 'B';
  return out;
}

function cursorTo(stream, x, y) {
  if (stream === null || stream === undefined) return;
  if (typeof x !== 'number' && typeof y !== 'number') return;
  if (typeof x !== 'number')
    throw new Error('Can\'t set cursor row without also setting it\'s column');

  if (typeof y !== 'number') {
    stream.write('\x1b[' + (x + 1) + 'G');
  } else {
    stream.write('\x1b[' + (y + 1) + ';' + (x + 1) + 'H');
  }
}
exports.cursorTo = cursorTo;

function moveCursor(stream, dx, dy) {
  if (stream === null || stream === undefined) return;
  var out = moveCursorCode(dx, dy);
  if (out) stream.write(out);
}
exports.moveCursor = moveCursor;

// dir < 0 clears to the left of the cursor, dir > 0 to the right, otherwise the whole line.
function clearLine(stream, dir) {
  if (stream === null || stream === undefined) return;
  if (dir < 0) {
    stream.write('\x1b[1K');
  } else if (dir > 0) {
    stream.write('\x1b[0K');
  } else {
    stream.write('\x1b[2K');
  }
}
exports.clearLine = clearLine;

function clearScreenDown(stream) {
  if (stream === null || stream === undefined) return;
  stream.write('\x1b[0J');
}
exports.clearScreenDown = clearScreenDown;


// Character widths.

function getStringWidth(str) {
  var width = 0;
  str = stripVTControlCharacters(str);
  for (var i = 0, len = str.length; i < len; i++) {
    var code = codePointAt(str, i);
    if (code >= 0x10000) i++;
    width += isFullWidthCodePoint(code) ? 2 : 1;
  }
  return width;
}
exports.getStringWidth = getStringWidth;

// East Asian wide and full-width characters take two columns on a terminal.
function isFullWidthCodePoint(code) {
  if (isNaN(code)) return false;
  return code >= 0x1100 && (
      code <= 0x115f ||
      code === 0x2329 || code === 0x232a ||
      (code >= 0x2e80 && code <= 0x3247 && code !== 0x303f) ||
      (code >= 0x3250 && code <= 0x4dbf) ||
      (code >= 0x4e00 && code <= 0xa4c6) ||
      (code >= 0xa960 && code <= 0xa97c) ||
      (code >= 0xac00 && code <= 0xd7a3) ||
      (code >= 0xf900 && code <= 0xfaff) ||
      (code >= 0xfe10 && code <= 0xfe19) ||
      (code >= 0xfe30 && code <= 0xfe6b) ||
      (code >= 0xff01 && code <= 0xff60) ||
      (code >= 0xffe0 && code <= 0xffe6) ||
      (code >= 0x1b000 && code <= 0x1b001) ||
      (code >= 0x1f200 && code <= 0x1f251) ||
      (code >= 0x20000 && code <= 0x3fffd));
}
exports.isFullWidthCodePoint = isFullWidthCodePoint;

function codePointAt(str, index) {
  var code = str.charCodeAt(index);
  if (code >= 0xd800 && code <= 0xdbff && index + 1 < str.length) {
    var low = str.charCodeAt(index + 1);
    if (low >= 0xdc00 && low <= 0xdfff) code = 0x10000 + (code - 0xd800) * 0x400 + (low - 0xdc00);
  }
  return code;
}
exports.codePointAt = codePointAt;

function stripVTControlCharacters(str) {
  if (str.indexOf('\x1b') === -1) return str;
  return str.replace(stripFunctionKeysRe, '').replace(stripMetaKeysRe, '');
}
exports.stripVTControlCharacters = stripVTControlCharacters;
