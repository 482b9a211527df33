'use strict';

// The compiler's progress on a terminal: one line on standard error, the stage and what has
// been stored so far, rewritten in place and cleared at the end.

var CLEAR_LINE = '\r\u001b[K';
var INTERVAL = 50;  // ms between redraws while files are stored

function size(bytes) {
  if (bytes < 1024) return bytes + ' B';
  if (bytes < 1024 * 1024) return (bytes / 1024).toFixed(1) + ' KB';
  return (bytes / (1024 * 1024)).toFixed(1) + ' MB';
}

// Shows nothing unless `enabled`.
function Progress(stream, enabled) {
  this._stream = stream;
  this._enabled = enabled;
  this._stage = '';
  this._drawn = 0;
  this._shown = false;
  this.files = 0;
  this.bytes = 0;
}

Progress.prototype.stage = function(name) {
  this._stage = name;
  this._draw();
};

Progress.prototype.stored = function(bytes) {
  this.files++;
  this.bytes += bytes;
  if (Date.now() - this._drawn >= INTERVAL) this._draw();
};

Progress.prototype._draw = function() {
  if (!this._enabled) return;
  this._drawn = Date.now();
  var text = 'pellis: ' + this._stage + ', ' + this.files + (this.files === 1 ? ' file, ' : ' files, ') +
             size(this.bytes);
  var columns = this._stream.columns;
  if (columns > 1 && text.length >= columns) text = text.slice(0, columns - 1);
  this._stream.write(CLEAR_LINE + text);
  this._shown = true;
};

Progress.prototype.clear = function() {
  if (this._shown) this._stream.write(CLEAR_LINE);
  this._shown = false;
};

Progress.size = size;
module.exports = Progress;
