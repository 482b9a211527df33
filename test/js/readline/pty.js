// Drives build/kesh on a real pseudo-terminal (through test/pty/pty_run) and keeps a picture of
// the terminal's screen, so that tests can type keys and check what a user would see.
'use strict';

var common = require('../../common');
var spawn = require('child_process').spawn;
var StringDecoder = require('string_decoder').StringDecoder;

// The columns a character takes on the terminal: two for the common wide scripts.
function charWidth(code) {
  if ((code >= 0x1100 && code <= 0x115f) || (code >= 0x2e80 && code <= 0xa4cf) ||
      (code >= 0xac00 && code <= 0xd7a3) || (code >= 0xf900 && code <= 0xfaff) ||
      (code >= 0xff00 && code <= 0xff60) || (code >= 0x20000 && code <= 0x3fffd))
    return 2;
  return 1;
}

// A terminal screen that understands what a line editor sends: text with automatic wrap
// (the cursor waits in the last column until the next character), carriage return, line feed,
// backspace, and the cursor movement and erase sequences.
function Screen(cols, rows) {
  this.cols = cols;
  this.rows = rows;
  this.x = 0;
  this.y = 0;
  this.wrapPending = false;
  this.cells = [];
  for (var i = 0; i < rows; i++) this.cells.push(this._blankRow());
  this._pending = '';
}

// The terminal's width changed; the rows keep what fits (no reflow).
Screen.prototype.resize = function(cols) {
  this.cells = this.cells.map(function(row) {
    row = row.slice(0, cols);
    while (row.length < cols) row.push(' ');
    return row;
  });
  this.cols = cols;
  this.x = Math.min(this.x, cols - 1);
};

Screen.prototype._blankRow = function() {
  var row = [];
  for (var i = 0; i < this.cols; i++) row.push(' ');
  return row;
};

Screen.prototype._lineFeed = function() {
  if (++this.y === this.rows) {
    this.cells.shift();
    this.cells.push(this._blankRow());
    this.y = this.rows - 1;
  }
};

Screen.prototype._put = function(ch) {
  var w = charWidth(ch.codePointAt(0));
  if (this.wrapPending || this.x + w > this.cols) {
    this.x = 0;
    this.wrapPending = false;
    this._lineFeed();
  }
  this.cells[this.y][this.x] = ch;
  if (w === 2) this.cells[this.y][this.x + 1] = '';
  this.x += w;
  if (this.x >= this.cols) {
    this.x = this.cols - 1;
    this.wrapPending = true;
  }
};

Screen.prototype._clear = function(fromX, fromY, toX, toY) {
  for (var y = fromY; y <= toY; y++) {
    for (var x = (y === fromY ? fromX : 0); x < (y === toY ? toX : this.cols); x++)
      this.cells[y][x] = ' ';
  }
};

Screen.prototype._csi = function(params, final) {
  var args = params.split(';').map(function(p) { return p === '' ? undefined : +p; });
  var n = args[0] === undefined ? 1 : args[0];
  var clamp = function(v, max) { return Math.max(0, Math.min(max - 1, v)); };
  this.wrapPending = false;
  switch (final) {
    case 'G': this.x = clamp(n - 1, this.cols); break;
    case 'H': case 'f':
      this.y = clamp(n - 1, this.rows);
      this.x = clamp((args[1] === undefined ? 1 : args[1]) - 1, this.cols);
      break;
    case 'A': this.y = clamp(this.y - n, this.rows); break;
    case 'B': this.y = clamp(this.y + n, this.rows); break;
    case 'C': this.x = clamp(this.x + n, this.cols); break;
    case 'D': this.x = clamp(this.x - n, this.cols); break;
    case 'J':
      if (!args[0]) this._clear(this.x, this.y, this.cols, this.rows - 1);
      else this._clear(0, 0, this.cols, this.rows - 1);
      break;
    case 'K':
      if (!args[0]) this._clear(this.x, this.y, this.cols, this.y);
      else if (args[0] === 1) this._clear(0, this.y, this.x + 1, this.y);
      else this._clear(0, this.y, this.cols, this.y);
      break;
  }
};

Screen.prototype.write = function(text) {
  text = this._pending + text;
  this._pending = '';
  for (var i = 0; i < text.length; i++) {
    var c = text[i];
    if (c === '\x1b') {
      var m = /^\x1b\[([\d;?]*)([@-~])/.exec(text.slice(i));
      if (!m) {
        if (text.length - i < 16 && /^\x1b(\[[\d;?]*)?$/.test(text.slice(i))) {
          this._pending = text.slice(i);
          return;
        }
        i++;  // another escape: skip it and the character after it
        continue;
      }
      this._csi(m[1].replace('?', ''), m[2]);
      i += m[0].length - 1;
    } else if (c === '\r') {
      this.x = 0;
      this.wrapPending = false;
    } else if (c === '\n') {
      this.wrapPending = false;
      this._lineFeed();
    } else if (c === '\b') {
      this.wrapPending = false;
      if (this.x > 0) this.x--;
    } else if (c === '\x07') {
      // bell
    } else {
      var code = text.codePointAt(i);
      if (code > 0xffff) i++;
      this._put(String.fromCodePoint(code));
    }
  }
};

// The rows as text without trailing blanks, with the blank rows at the bottom left out.
Screen.prototype.lines = function() {
  var lines = this.cells.map(function(row) { return row.join('').replace(/ +$/, ''); });
  while (lines.length && lines[lines.length - 1] === '') lines.pop();
  return lines;
};


// Starts kesh with `args` on a terminal of options.size ("COLSxROWS", 80x24 by default) and
// runs `steps` in order:
//   { type: text }            types the text
//   { wait: string|RegExp }   waits until the output since the last typing contains it
//   { screen: [lines] }       waits until the screen shows these lines (trailing blanks trimmed)
//   { cursor: [x, y] }        waits until the cursor is there
//   { check: fn(screen) }     waits until fn does not throw
//   { resize: true }          resizes the terminal to options.resize
//   { kill: signal, pid: fn } sends the process fn() names a signal; with `until` (a pattern
//                             as for wait) again every 100 ms until the output shows it
//   { pause: ms }             waits a while
// Each waiting step fails after 15 s with what it last saw. Then waits for the program to end
// and calls done({ status, mode, output, screen, stderr }).
exports.run = function(args, options, steps, done) {
  var size = (options.size || '80x24').split('x').map(Number);
  var screen = new Screen(size[0], size[1]);
  var helperArgs = ['--size', options.size || '80x24'];
  if (options.resize) helperArgs.push('--resize', options.resize);
  var env = {};
  Object.keys(process.env).forEach(function(k) { env[k] = process.env[k]; });
  env.TERM = 'xterm';
  Object.keys(options.env || {}).forEach(function(k) {
    if (options.env[k] === undefined) delete env[k];
    else env[k] = options.env[k];
  });
  var child = spawn(process.env.KESH_TEST_PTY,
                    helperArgs.concat([process.env.KESH_TEST_BINARY], args),
                    { env: env, cwd: options.cwd });

  var output = '';
  var sinceTyping = '';
  var errors = '';
  var decoder = new StringDecoder('utf8');
  var waiting = null;
  var ended = false;
  var index = 0;

  function describe() {
    return '\n--- output since the last typing: ' + JSON.stringify(sinceTyping) +
           '\n--- screen:\n' + screen.lines().join('\n') + '\n--- stderr: ' + errors;
  }

  function shows(pattern) {
    return pattern instanceof RegExp ? pattern.test(sinceTyping) :
                                       sinceTyping.indexOf(pattern) !== -1;
  }

  // The condition a step waits for: a function that throws until it holds.
  function condition(step) {
    if (step.wait !== undefined) {
      return function() {
        if (!shows(step.wait)) common.fail('the output does not show ' + step.wait);
      };
    }
    if (step.screen) return function() { common.deepEqual(screen.lines(), step.screen, 'screen'); };
    if (step.cursor) {
      return function() { common.deepEqual([screen.x, screen.y], step.cursor, 'cursor'); };
    }
    if (step.check) return function() { step.check(screen); };
    return null;
  }

  function holds(test) {
    try {
      test();
      return null;
    } catch (e) {
      return e;
    }
  }

  function settle() {
    if (!waiting) return;
    var error = holds(waiting.test);
    if (error) {
      waiting.error = error;
      return;
    }
    clearTimeout(waiting.timer);
    clearInterval(waiting.repeat);
    waiting = null;
    setImmediate(next);
  }

  child.stdout.on('data', function(chunk) {
    var text = decoder.write(chunk);
    output += text;
    sinceTyping += text;
    screen.write(text);
    settle();
  });
  child.stderr.on('data', function(chunk) { errors += chunk; });

  function wait(test, repeat) {
    var error = holds(test);
    if (!error) return next();
    if (ended) common.fail('the program ended at step ' + index + ': ' + error.message + describe());
    waiting = {
      test: test,
      error: error,
      repeat: repeat && setInterval(repeat, 100),
      timer: setTimeout(function() {
        child.kill('SIGKILL');
        common.fail('timed out at step ' + index + ': ' + waiting.error.message + describe());
      }, 15000)
    };
  }

  function next() {
    if (index === steps.length) return;
    var step = steps[index++];
    var test = condition(step);
    if (test) return wait(test);
    if (step.type !== undefined) {
      sinceTyping = '';
      child.stdin.write(step.type);
    } else if (step.resize) {
      screen.resize(+options.resize.split('x')[0]);
      child.kill('SIGUSR1');
    } else if (step.kill) {
      var send = function() { process.kill(step.pid(), step.kill); };
      send();
      if (step.until) return wait(condition({ wait: step.until }), send);
    } else if (step.pause) {
      return setTimeout(next, step.pause);
    }
    next();
  }

  var watchdog = setTimeout(function() {
    child.kill('SIGKILL');
    common.fail('the program did not end' + describe());
  }, 50000);

  child.on('close', function(status) {
    ended = true;
    clearTimeout(watchdog);
    if (waiting) {
      common.fail('the program ended at step ' + index + ': ' + waiting.error.message +
                  describe());
    }
    if (index < steps.length) common.fail('the program ended at step ' + index + describe());
    var mode = /mode (\w+)/.exec(errors);
    done({ status: status, mode: mode && mode[1], output: output, screen: screen,
           stderr: errors });
  });

  next();
  return child;
};

exports.Screen = Screen;
