'use strict';

// The command-line debugger: `kesh debug script.js`, `kesh debug -p PID` and
// `kesh debug HOST:PORT` drive a program's debugger agent from a prompt.

var net = require('net');
var util = require('util');
var vm = require('vm');
var path = require('path');
var spawn = require('child_process').spawn;
var EventEmitter = require('events').EventEmitter;

var kDefaultPort = 5858;
var kHelp = 'Commands: run (r), cont (c), next (n), step (s), out (o), pause,\n' +
            'backtrace (bt), setBreakpoint (sb), clearBreakpoint (cb), breakpoints,\n' +
            'watch, unwatch, watchers, list, repl (.exit leaves it), exec,\n' +
            'restart, kill, scripts, version, help';

exports.start = function start() {
  var argv = process.argv.slice(2);
  var options = { port: kDefaultPort, host: '127.0.0.1' };
  var match;
  while (argv.length && (match = /^--port=(\d+)$/.exec(argv[0]))) {
    options.port = +match[1];
    argv.shift();
  }
  if (argv.length === 0) {
    console.error('Usage: kesh debug script.js');
    console.error('       kesh debug <host>:<port>');
    console.error('       kesh debug -p <pid>');
    process.exit(1);
  }
  if (argv[0] === '-p') {
    options.pid = +argv[1];
  } else if ((match = /^([^:\/]+):(\d+)$/.exec(argv[0]))) {
    options.host = match[1];
    options.port = +match[2];
  } else {
    options.script = argv;
  }
  var ui = new Interface(process.stdin, process.stdout, options);
  ui.on('exit', function(code) {
    process.exit(code);
  });
};

// The protocol client: framed JSON over one connection.
function Client() {
  net.Socket.call(this);
  this.seq = 1;
  this.pending = {};
  this.buffer = new Buffer(0);
  this.currentFrame = 0;
  this.scripts = {};
  this.breakpoints = [];
  var self = this;
  this.on('data', function(data) {
    self.buffer = self.buffer.length ? Buffer.concat([self.buffer, data]) : data;
    self.parse();
  });
}
util.inherits(Client, net.Socket);

Client.prototype.parse = function() {
  for (;;) {
    var head = this.buffer.toString('binary');
    var end = head.indexOf('\r\n\r\n');
    if (end === -1) return;
    var length = 0, type = null;
    head.slice(0, end).split('\r\n').forEach(function(line) {
      var m = /^([^:]+):\s*(.*)$/.exec(line);
      if (!m) return;
      if (m[1] === 'Content-Length') length = +m[2];
      if (m[1] === 'Type') type = m[2];
    });
    if (this.buffer.length < end + 4 + length) return;
    var body = this.buffer.slice(end + 4, end + 4 + length).toString('utf8');
    this.buffer = this.buffer.slice(end + 4 + length);
    if (type === 'connect') {
      this.emit('ready');
      continue;
    }
    var message;
    try {
      message = JSON.parse(body);
    } catch (e) {
      continue;
    }
    if (message.type === 'response') {
      var cb = this.pending[message.request_seq];
      delete this.pending[message.request_seq];
      if (cb) cb(message.success ? null : new Error(message.message), message.body, message);
    } else if (message.type === 'event') {
      this.emit(message.event, message.body);
    }
  }
};

Client.prototype.request = function(command, args, cb) {
  var seq = this.seq++;
  var message = { seq: seq, type: 'request', command: command };
  if (args) message.arguments = args;
  this.pending[seq] = cb || function() {};
  var text = JSON.stringify(message);
  this.write('Content-Length: ' + Buffer.byteLength(text) + '\r\n\r\n' + text);
};

// The mirrors of a response's refs, by handle.
function refsOf(response) {
  var refs = {};
  (response && response.refs || []).forEach(function(m) { refs[m.handle] = m; });
  return refs;
}

function mirrorText(m) {
  if (!m) return 'undefined';
  if (m.type === 'string') return JSON.stringify(m.value);
  if (m.type === 'object' && m.properties && m.className === 'Object') return m.text;
  return m.text !== undefined ? String(m.text) : String(m.value);
}

// The prompt: one line at a time, each waiting for what it asked of the program.
function Interface(stdin, stdout, options) {
  EventEmitter.call(this);
  var self = this;
  this.stdin = stdin;
  this.stdout = stdout;
  this.options = options;
  this.watchers = [];
  this.lines = [];
  this.busy = false;
  this.inRepl = false;
  this.client = null;
  this.child = null;
  this.paused = null;    // the last break: { script, line }
  this.stdinEnded = false;

  var readline = require('readline');
  this.rl = readline.createInterface({ input: stdin, output: stdout,
                                       terminal: !!stdout.isTTY && !!stdin.isTTY });
  this.rl.setPrompt('debug> ');
  this.rl.on('line', function(line) {
    self.lines.push(line);
    self.next();
  });
  this.rl.on('close', function() {
    self.stdinEnded = true;
    self.next();
  });
  this.rl.pause();

  this.context = vm.createContext(this.commands());
  this.busy = true;
  this.done = function() {
    self.busy = false;
    self.prompt();
    self.next();
  };
  this.connect(this.done);
}
util.inherits(Interface, EventEmitter);

Interface.prototype.print = function(text) {
  this.stdout.write(text + '\n');
};

Interface.prototype.error = function(text) {
  this.print(String(text));
};

Interface.prototype.prompt = function() {
  this.rl.setPrompt(this.inRepl ? '> ' : 'debug> ');
  this.rl.prompt();
};

// Runs the queued lines in order; a line whose command waits holds back the rest.
Interface.prototype.next = function() {
  if (this.busy) return;
  if (this.lines.length === 0) {
    if (this.stdinEnded) this.quit(0);
    else this.rl.resume();
    return;
  }
  var line = this.lines.shift().trim();
  var self = this;
  this.busy = true;
  this.run(line, function() {
    self.busy = false;
    if (!self.exiting) self.prompt();
    self.next();
  });
};

Interface.prototype.run = function(line, done) {
  if (line === '') return done();
  if (this.inRepl) {
    if (line === '.exit') {
      this.inRepl = false;
      return done();
    }
    return this.evaluate(line, done);
  }
  var match = /^exec\s+([\s\S]+)$/.exec(line);
  if (match) return this.evaluate(match[1], done);
  this.done = done;
  this.waiting = false;
  var result;
  try {
    result = vm.runInContext(line, this.context, '[debugger]');
  } catch (e) {
    this.error(e && e.message !== undefined ? e.name + ': ' + e.message : e);
    this.done = null;
    return done();
  }
  // Commands named without a call still run.
  if (typeof result === 'function' && result.command) {
    result();
    result = undefined;
  }
  if (!this.waiting) {
    if (result !== undefined) this.print(util.inspect(result));
    this.done = null;
    done();
  }
};

// Marks the running command as waiting; `finish` ends it.
Interface.prototype.wait = function() {
  this.waiting = true;
};

Interface.prototype.finish = function() {
  var done = this.done;
  this.done = null;
  this.waiting = false;
  if (done) done();
};

Interface.prototype.commands = function() {
  var self = this;
  var table = {};
  function command(names, fn) {
    var run = function() { return fn.apply(self, arguments); };
    run.command = true;
    names.forEach(function(name) { table[name] = run; });
  }
  command(['cont', 'c'], function() { this.resume(); });
  command(['next', 'n'], function() { this.resume('next'); });
  command(['step', 's'], function() { this.resume('in'); });
  command(['out', 'o'], function() { this.resume('out'); });
  command(['pause'], function() { this.pauseProgram(); });
  command(['setBreakpoint', 'sb'], function(a, b) { this.setBreakpoint(a, b); });
  command(['clearBreakpoint', 'cb'], function(a, b) { this.clearBreakpoint(a, b); });
  command(['breakpoints'], function() { this.listBreakpoints(); });
  command(['backtrace', 'bt'], function() { this.backtrace(); });
  command(['list'], function(n) { this.list(n === undefined ? 5 : n); });
  command(['watch'], function(expr) { this.watchers.push(String(expr)); });
  command(['unwatch'], function(expr) {
    var index = typeof expr === 'number' ? expr : this.watchers.indexOf(String(expr));
    if (index >= 0 && index < this.watchers.length) this.watchers.splice(index, 1);
  });
  command(['watchers'], function() { this.showWatchers(true); });
  command(['repl'], function() {
    this.print('Press .exit to leave debug repl');
    this.inRepl = true;
  });
  command(['run', 'r'], function() { this.runProgram(); });
  command(['restart'], function() { this.restart(); });
  command(['kill'], function() { this.killProgram(); });
  command(['scripts'], function() { this.listScripts(); });
  command(['version'], function() { this.version(); });
  command(['help'], function() { this.print(kHelp); });
  return table;
};

// Connecting, and the program under the debugger.

Interface.prototype.connect = function(cb) {
  var self = this;
  var options = this.options;
  if (options.script) return this.startProgram(cb);
  if (options.pid) {
    try {
      process._debugProcess(options.pid);
    } catch (e) {
      this.error('Target process: ' + options.pid + " doesn't exist.");
      return this.quit(1);
    }
  }
  this.attach(options.host, options.port, 20, false, cb);
};

Interface.prototype.startProgram = function(cb) {
  var self = this;
  var args = ['--debug-brk=' + this.options.port].concat(this.options.script);
  var child = this.child = spawn(process.execPath, args);
  var announced = false;
  child.stdout.on('data', function(d) { self.forward(d); });
  child.stderr.on('data', function(d) {
    var text = d.toString();
    if (!announced && text.indexOf('Debugger listening on port') !== -1) {
      announced = true;
      self.forward(d);
      self.attach(self.options.host, self.options.port, 20, true, cb);
      return;
    }
    self.forward(d);
  });
  child.on('exit', function(code) {
    if (self.child !== child) return;
    self.child = null;
    self.paused = null;
    if (!announced) {
      self.error('program ended before its debugger started');
      return self.quit(1);
    }
    self.print('program terminated');
    if (self.client) self.client.destroy();
    self.client = null;
    self.finish();
  });
};

// The program's output, marked as such.
Interface.prototype.forward = function(data) {
  var text = data.toString().replace(/\n$/, '');
  this.print(text.split('\n').map(function(line) { return '< ' + line; }).join('\n'));
};

Interface.prototype.attach = function(host, port, tries, stopping, cb) {
  var self = this;
  var client = new Client();
  this.stdout.write('connecting to ' + host + ':' + port + ' ..');
  client.once('error', function() {
    if (--tries > 0) {
      self.stdout.write('.');
      return setTimeout(function() { retry(); }, 100);
    }
    self.print(' failed');
    self.quit(1);
  });
  function retry() {
    client.removeAllListeners('error');
    self.stdout.write('\n');
    self.attach(host, port, tries, stopping, cb);
  }
  client.once('ready', function() {
    client.removeAllListeners('error');
    client.on('error', function() {});
    self.print(' ok');
    self.client = client;
    client.on('break', function(body) { self.onBreak(body, 'break'); });
    client.on('exception', function(body) { self.onBreak(body, 'exception'); });
    client.on('close', function() {
      if (self.client !== client) return;
      self.client = null;
      self.paused = null;
      if (!self.child) {
        self.print('connection closed');
        self.finish();
      }
    });
    // Connecting is done at the break of a stopped program, or at once for a running one.
    if (!self.done) self.done = cb;
    // The first command releases what the agent held back.
    client.request('backtrace', { fromFrame: 0, toFrame: 1 }, function(err, body) {
      // A program started here stops before its first line: connecting ends at that break.
      if (!stopping && (!body || !body.totalFrames)) self.finish();
    });
  });
  client.connect(port, host);
};

Interface.prototype.onBreak = function(body, kind) {
  var self = this;
  var name = body.script ? body.script.name : '[unknown]';
  this.paused = { script: name, line: body.sourceLine, column: body.sourceColumn };
  this.client.currentFrame = 0;
  var text = (kind === 'exception' ? 'exception in ' : 'break in ') + name + ':' + (body.sourceLine + 1);
  if (kind === 'exception' && body.exception) text += '\n' + mirrorText(body.exception);
  this.print(text);
  this.list(2, function() {
    self.showWatchers(false, function() {
      self.finish();
    });
  });
};

Interface.prototype.requireConnection = function() {
  if (this.client) return true;
  this.error('The program is not being debugged.');
  return false;
};

Interface.prototype.resume = function(action) {
  if (!this.requireConnection()) return;
  if (!this.paused) return this.error('The program is not stopped.');
  var self = this;
  this.paused = null;
  // A program started here is followed to its next stop or its end; one attached to runs on
  // while the prompt takes the next line.
  var follow = !!this.child;
  if (follow) this.wait();
  this.client.request('continue', action ? { stepaction: action } : null, function(err) {
    if (err) self.error(err.message);
    if (err && follow) self.finish();
  });
};

Interface.prototype.pauseProgram = function() {
  if (!this.requireConnection()) return;
  if (this.paused) return;
  this.wait();
  this.client.request('suspend', null, function() {});
};

// sb(), sb(line), sb('script.js', line), sb('functionName()')
Interface.prototype.setBreakpoint = function(a, b) {
  if (!this.requireConnection()) return;
  var self = this;
  var args;
  if (a === undefined) {
    if (!this.paused) return this.error('Cannot set a breakpoint here: the program is running.');
    args = { type: 'script', target: this.paused.script, line: this.paused.line };
  } else if (typeof a === 'number') {
    if (!this.paused) return this.error('Give a script: the program is running.');
    args = { type: 'script', target: this.paused.script, line: a - 1 };
  } else if (typeof a === 'string' && b === undefined) {
    args = { type: 'function', target: a.replace(/\(\)$/, '') };
  } else {
    args = { type: 'script', target: String(a), line: (b | 0) - 1 };
  }
  this.wait();
  this.client.request('setbreakpoint', args, function(err, body) {
    if (err) {
      self.error(err.message);
    } else if (!body.actual_locations || body.actual_locations.length === 0) {
      self.print('Warning: script ' + args.target + ' is not loaded yet; the breakpoint waits for it.');
    }
    self.finish();
  });
};

Interface.prototype.clearBreakpoint = function(a, b) {
  if (!this.requireConnection()) return;
  var self = this;
  this.wait();
  this.client.request('listbreakpoints', null, function(err, body) {
    // cb(line) is a line of the script where the program stopped.
    var script = b === undefined ? self.paused && self.paused.script : a;
    var line = (b === undefined ? a : b) - 1;
    var found = (body && body.breakpoints || []).filter(function(bp) {
      var name = bp.script_name || '';
      return (name === script || path.basename(name) === script ||
              path.basename(name) === path.basename(script || '')) && bp.line === line;
    });
    if (found.length === 0) {
      self.error('Breakpoint not found');
      return self.finish();
    }
    self.client.request('clearbreakpoint', { breakpoint: found[0].number }, function(err) {
      if (err) self.error(err.message);
      self.finish();
    });
  });
};

// Sends a command for the running line and prints its answer with `show`.
Interface.prototype.ask = function(command, args, show) {
  if (!this.requireConnection()) return;
  var self = this;
  this.wait();
  this.client.request(command, args, function(err, body, response) {
    if (err) self.error(err.message);
    else show.call(self, body, response);
    self.finish();
  });
};

Interface.prototype.listBreakpoints = function() {
  this.ask('listbreakpoints', null, function(body) {
    body.breakpoints.forEach(function(bp) {
      var where = bp.script_name ? bp.script_name + ':' + (bp.line + 1) : bp.type + ' ' + bp.number;
      this.print('#' + bp.number + ' ' + where + (bp.condition ? ' if ' + bp.condition : ''));
    }, this);
    if (body.breakpoints.length === 0) this.print('No breakpoints');
  });
};

Interface.prototype.backtrace = function() {
  if (this.client && !this.paused) return this.error('The program is not stopped.');
  var self = this;
  this.ask('backtrace', { inlineRefs: true }, function(body, response) {
    var refs = refsOf(response);
    (body.frames || []).forEach(function(frame, i) {
      var fn = refs[frame.func.ref];
      var name = fn && (fn.name || fn.inferredName) || '';
      var script = refs[frame.script.ref];
      var where = (script ? path.basename(script.name) : '?') + ':' + (frame.line + 1) + ':' +
                  (frame.column + 1);
      self.print('#' + i + ' ' + (name ? name + ' ' : '') + where);
    });
  });
};

// The lines around the stopping place, the current one marked.
Interface.prototype.list = function(delta, cb) {
  var self = this;
  var fromCommand = !cb;
  if (!this.client || !this.paused) {
    if (fromCommand) this.error('The program is not stopped.');
    return cb && cb();
  }
  var line = this.paused.line;
  var from = Math.max(0, line - delta), to = line + delta + 1;
  if (fromCommand) this.wait();
  var done = cb || function() { self.finish(); };
  this.client.request('source', { fromLine: from, toLine: to }, function(err, body) {
    if (err) {
      self.error(err.message);
      return done();
    }
    var lines = body.source.split('\n');
    var width = String(body.fromLine + lines.length).length;
    lines.forEach(function(text, i) {
      var number = body.fromLine + i;
      var label = String(number + 1);
      while (label.length < width) label = ' ' + label;
      // The module wrapper shares the first line.
      if (number === 0) text = text.replace(/^\(function \(exports, require, module, __filename, __dirname\) \{ ?/, '');
      self.print((number === line ? '>' : ' ') + label + ' ' + text);
    });
    done();
  });
};

Interface.prototype.showWatchers = function(always, cb) {
  var self = this;
  var done = cb || function() { self.finish(); };
  if (!cb) this.wait();
  if (this.watchers.length === 0) {
    if (always) this.print('No watchers');
    return done();
  }
  if (!this.client) return done();
  var values = [];
  var left = this.watchers.length;
  this.watchers.forEach(function(expr, i) {
    self.client.request('evaluate', { expression: expr, frame: 0, global: !self.paused },
                        function(err, body) {
      values[i] = err ? '<error>' : mirrorText(body);
      if (--left > 0) return;
      self.print('Watchers:');
      self.watchers.forEach(function(expr, i) {
        self.print('  ' + i + ': ' + expr + ' = ' + values[i]);
      });
      self.print('');
      done();
    });
  });
};

Interface.prototype.evaluate = function(expr, done) {
  var self = this;
  if (!this.client) {
    this.error('The program is not being debugged.');
    return done();
  }
  this.client.request('evaluate', { expression: expr, frame: 0, global: !this.paused },
                      function(err, body) {
    self.print(err ? err.message : mirrorText(body));
    done();
  });
};

Interface.prototype.listScripts = function() {
  var self = this;
  this.ask('scripts', null, function(body) {
    body.filter(function(script) { return script.name.charAt(0) === '/'; })
        .forEach(function(script) {
      var mark = self.paused && script.name === self.paused.script ? '* ' : '  ';
      self.print(mark + script.id + ': ' + script.name);
    });
  });
};

Interface.prototype.version = function() {
  this.ask('version', null, function(body) {
    this.print(body.V8Version);
  });
};

Interface.prototype.runProgram = function() {
  if (!this.options.script) return this.error('There is no program to run.');
  if (this.child) return this.error('The program is already running.');
  var self = this;
  this.wait();
  this.startProgram(function() { self.finish(); });
};

Interface.prototype.killProgram = function() {
  if (!this.child) return this.error('The program is not running.');
  var child = this.child;
  this.child = null;
  this.paused = null;
  if (this.client) this.client.destroy();
  this.client = null;
  this.wait();
  var self = this;
  child.on('exit', function() { self.finish(); });
  child.kill();
};

Interface.prototype.restart = function() {
  if (!this.options.script) return this.error('There is no program to restart.');
  var self = this;
  this.wait();
  var start = function() {
    self.startProgram(function() { self.finish(); });
  };
  if (!this.child) return start();
  var child = this.child;
  this.child = null;
  this.paused = null;
  if (this.client) this.client.destroy();
  this.client = null;
  child.on('exit', start);
  child.kill();
};

Interface.prototype.quit = function(code) {
  if (this.exiting) return;
  this.exiting = true;
  this.rl.close();
  if (this.client) this.client.destroy();
  var self = this;
  if (this.child) {
    var child = this.child;
    this.child = null;
    child.on('exit', function() { self.emit('exit', code); });
    child.kill();
    return;
  }
  this.emit('exit', code);
};
