'use strict';

// The messages of the stages, each with a level, collected and printed at the end; the log
// level says which are printed.

var LEVELS = { error: 0, warning: 1, info: 2 };
var TAGS = { error: 'Error!', warning: 'Warning', info: 'Info' };
var COLORS = { error: '\u001b[31m', warning: '\u001b[33m', info: '\u001b[90m' };
var RESET = '\u001b[0m';

// `options`: loglevel (default 'warning'), color (true, false, or undefined for "when the
// stream is a terminal") and the stream written to.
function Report(options) {
  this._level = LEVELS[options.loglevel || 'warning'];
  this._stream = options.stream;
  this._color = options.color === undefined ? !!options.stream.isTTY : options.color;
  this._messages = [];
  this.errors = 0;
  this.warnings = 0;
}

// `lines` is a string or a list of lines; the first is the message, the others details.
Report.prototype.add = function(level, lines) {
  if (!Array.isArray(lines)) lines = [lines];
  if (level === 'error') this.errors++;
  else if (level === 'warning') this.warnings++;
  if (LEVELS[level] <= this._level) this._messages.push({ level: level, lines: lines });
};

// The report stage.
Report.prototype.print = function() {
  var text = '';
  for (var i = 0; i < this._messages.length; i++) {
    var m = this._messages[i];
    var tag = this._color ? COLORS[m.level] + TAGS[m.level] + RESET : TAGS[m.level];
    text += '> ' + tag + ' ' + m.lines[0] + '\n';
    for (var j = 1; j < m.lines.length; j++) text += '  ' + m.lines[j] + '\n';
  }
  this._messages = [];
  if (text) this._stream.write(text);
};

Report.prototype.error = function(lines) { this.add('error', lines); };
Report.prototype.warning = function(lines) { this.add('warning', lines); };
Report.prototype.info = function(lines) { this.add('info', lines); };

module.exports = Report;
