'use strict';

// The interactive read-eval-print loop: a line interface whose lines are evaluated in a
// script context, with entries spanning lines, dot-commands and completion of names.

var util = require('util');
var vm = require('vm');
var path = require('path');
var fs = require('fs');
var Stream = require('stream');
var readline = require('readline');
var Console = require('console').Console;
var domain = require('domain');
var Module = require('module');
var debug = util.debuglog('repl');

// Completion of require() looks where a module in the current directory would.
module.filename = path.resolve('repl');
module.paths = Module._keshModulePaths(module.filename);

exports.writer = util.inspect;

var natives = process.binding('natives');
exports._builtinLibs = ['assert', 'buffer', 'child_process', 'cluster', 'crypto', 'dgram', 'dns',
  'domain', 'events', 'fs', 'http', 'https', 'net', 'os', 'path', 'punycode', 'querystring',
  'readline', 'stream', 'string_decoder', 'tls', 'tty', 'url', 'util', 'vm', 'zlib', 'smalloc'
].filter(function(name) {
  // Only the modules this runtime carries.
  return Object.prototype.hasOwnProperty.call(natives, name);
});


function REPLServer(prompt, stream, eval_, useGlobal, ignoreUndefined) {
  if (!(this instanceof REPLServer))
    return new REPLServer(prompt, stream, eval_, useGlobal, ignoreUndefined);

  var options, input, output, dom;
  if (prompt !== null && typeof prompt === 'object') {
    options = prompt;
    stream = options.stream || options.socket;
    input = options.input;
    output = options.output;
    eval_ = options.eval;
    useGlobal = options.useGlobal;
    ignoreUndefined = options.ignoreUndefined;
    prompt = options.prompt;
    dom = options.domain;
  } else if (typeof prompt !== 'string') {
    throw new Error('An options Object, or a prompt String are required');
  } else {
    options = {};
  }

  var self = this;

  self._domain = dom || domain.create();
  self.useGlobal = !!useGlobal;
  self.ignoreUndefined = !!ignoreUndefined;
  self._defaultEval = !eval_;
  self.eval = self._domain.bind(eval_ || defaultEval);

  function defaultEval(code, context, file, cb) {
    var err, result, script;
    try {
      script = compile(code, file);
    } catch (e) {
      debug('parse error %j', code, e);
      err = isRecoverableError(e, code) ? new Recoverable(e) : e;
    }

    if (!err) {
      try {
        result = self.useGlobal ? script.runInThisContext({ displayErrors: false }) :
                                  script.runInContext(context, { displayErrors: false });
      } catch (e) {
        err = e;
        if (process.domain) {
          debug('not recoverable, send to domain');
          process.domain.emit('error', err);
          process.domain.exit();
          return;
        }
      }
    }

    cb(err, result);
  }

  if (!input && !output) {
    if (!stream) stream = process;
    if (stream.stdin && stream.stdout) {
      input = stream.stdin;
      output = stream.stdout;
    } else {
      input = stream;
      output = stream;
    }
  }

  self.inputStream = input;
  self.outputStream = output;

  function complete(text, callback) {
    self.complete(text, callback);
  }

  readline.Interface.call(this, self.inputStream, self.outputStream, complete,
                          options.terminal);

  self.resetContext();
  self.bufferedCommand = '';

  self.setPrompt(prompt !== undefined ? prompt : '> ');

  this.commands = {};
  defineDefaultCommands(this);

  self.writer = options.writer || exports.writer;

  if (options.useColors === undefined) options.useColors = self.terminal;
  self.useColors = !!options.useColors;

  if (self.useColors && self.writer === util.inspect) {
    self.writer = function(obj, showHidden, depth) {
      return util.inspect(obj, showHidden, depth, true);
    };
  }

  self._domain.on('error', function(e) {
    debug('domain error');
    self.outputStream.write(formatError(e) + '\n');
    self.bufferedCommand = '';
    self.lines.level = [];
    self.displayPrompt();
  });

  var sawSIGINT = false;
  self.on('SIGINT', function() {
    var empty = self.line.length === 0;
    self.clearLine();

    if (!self.bufferedCommand && empty) {
      if (sawSIGINT) {
        self.close();
        sawSIGINT = false;
        return;
      }
      self.outputStream.write('(^C again to quit)\n');
      sawSIGINT = true;
    } else {
      sawSIGINT = false;
    }

    self._dropEntry();
    self.displayPrompt();
  });

  // Lines that arrive while an await entry is pending wait for it, in order.
  var waitingLines = null;

  self.on('line', function(cmd) {
    sawSIGINT = false;
    if (self._saveHistory) self._saveHistory();
    if (waitingLines) {
      waitingLines.push(cmd);
      return;
    }
    onLine(cmd);
  });

  function settled() {
    var lines = waitingLines;
    waitingLines = null;
    while (lines.length && !waitingLines) onLine(lines.shift());
    if (waitingLines) {
      waitingLines = waitingLines.concat(lines);
    } else if (self.closed) {
      self.emit('exit');
    }
  }

  function onLine(cmd) {
    debug('line %j', cmd);
    cmd = cmd.trim();

    // A dot-command, unless the line is a number such as ".5".
    if (cmd && cmd.charAt(0) === '.' && isNaN(parseFloat(cmd))) {
      var matches = cmd.match(/^\.([^\s]+)\s*(.*)$/);
      var keyword = matches && matches[1];
      var rest = matches && matches[2];
      if (self.parseREPLKeyword(keyword, rest) === true) return;
      self.outputStream.write('Invalid REPL keyword\n');
      self.memory(cmd);
      self.displayPrompt();
      return;
    }

    evaluate(self.bufferedCommand + cmd, true);

    function evaluate(text, asObject) {
      // `{ a: 1 }` reads as an object literal, not as a block with a label; a block that is
      // no object literal is evaluated as it stands.
      var wrapped = asObject && /^\s*\{/.test(text) && /\}\s*$/.test(text);
      var code = wrapped ? '(' + text + ')\n' : text + '\n';
      debug('eval %j', code);
      self.eval(code, self.context, 'repl', function(e, ret) {
        if (wrapped && e && (e instanceof Recoverable || e.name === 'SyntaxError'))
          return evaluate(text, false);
        if (e && self._defaultEval && isAwaitEntry(e, text))
          return evaluateAsync(text);
        finish(e, ret);
      });
    }

    // An entry that waits with a top-level await runs as an async function; its result shows
    // when it settles.
    function evaluateAsync(text) {
      var code = asyncWrapper(text);
      self.eval(code, self.context, 'repl', function(e, promise) {
        if (e) return finish(e);
        waitingLines = [];
        promise.then(function(value) {
          finish(null, value);
          settled();
        }, function(err) {
          self._domain.emit('error', err);
          settled();
        });
      });
    }

    function finish(e, ret) {
      debug('finish', e, ret);
      self.memory(cmd);

      if (e && !self.bufferedCommand && /^vorn /.test(cmd)) {
        self.outputStream.write('vorn should be run outside of the kesh repl, in your ' +
                                'normal shell.\n(Press Control-D to exit.)\n');
        self.bufferedCommand = '';
        self.displayPrompt();
        return;
      }

      if (e) {
        if (e instanceof Recoverable) {
          if (!self.bufferedCommand) self._entryStart = self.lines.length - 1;
          self.bufferedCommand += cmd + '\n';
          self._incomplete = e.err;
          self.displayPrompt();
          return;
        }
        self._domain.emit('error', e);
        return;
      }

      self.bufferedCommand = '';
      self._incomplete = null;

      if (!self.ignoreUndefined || ret !== undefined) {
        self.context._ = ret;
        self.outputStream.write(self.writer(ret) + '\n');
      }

      self.displayPrompt();
    }
  }

  self.on('SIGCONT', function() {
    self.displayPrompt(true);
  });

  self.on('close', function() {
    // An entry left open by the end of the input is reported rather than dropped.
    if (self.bufferedCommand && self._incomplete)
      self.outputStream.write(formatError(self._incomplete) + '\n');
    if (!waitingLines) self.emit('exit');
  });

  self.displayPrompt();
}
util.inherits(REPLServer, readline.Interface);
exports.REPLServer = REPLServer;


exports.start = function(prompt, source, eval_, useGlobal, ignoreUndefined) {
  var repl = new REPLServer(prompt, source, eval_, useGlobal, ignoreUndefined);
  if (!exports.repl) exports.repl = repl;
  return repl;
};


REPLServer.prototype.createContext = function() {
  var context;
  if (this.useGlobal) {
    context = global;
  } else {
    context = vm.createContext();
    for (var i in global) context[i] = global[i];
    context.console = new Console(this.outputStream);
    context.global = context;
  }

  context.module = module;
  context.require = require;

  this.lines = [];
  this.lines.level = [];

  // Built-in modules answer to their names, loaded on first use; assigning a name replaces it.
  exports._builtinLibs.forEach(function(name) {
    Object.defineProperty(context, name, {
      get: function() {
        var lib = require(name);
        context._ = context[name] = lib;
        return lib;
      },
      set: function(val) {
        delete context[name];
        context[name] = val;
      },
      configurable: true
    });
  });

  return context;
};


REPLServer.prototype.resetContext = function() {
  this.context = this.createContext();
  this.emit('reset', this.context);
};


REPLServer.prototype.displayPrompt = function(preserveCursor) {
  var prompt = this._initialPrompt;
  if (this.bufferedCommand.length) {
    prompt = '...';
    var levelInd = new Array(this.lines.level.length).join('..');
    prompt += levelInd + ' ';
  }
  readline.Interface.prototype.setPrompt.call(this, prompt);
  this.prompt(preserveCursor);
};


REPLServer.prototype.setPrompt = function(prompt) {
  this._initialPrompt = prompt;
  readline.Interface.prototype.setPrompt.call(this, prompt);
};


REPLServer.prototype.parseREPLKeyword = function(keyword, rest) {
  var cmd = this.commands['.' + keyword];
  if (cmd) {
    cmd.action.call(this, rest);
    return true;
  }
  return false;
};


REPLServer.prototype.defineCommand = function(keyword, cmd) {
  if (typeof cmd === 'function') {
    cmd = { action: cmd };
  } else if (!cmd || typeof cmd.action !== 'function') {
    throw new Error('bad argument, action must be a function');
  }
  this.commands['.' + keyword] = cmd;
};


// Keeps every entered line, indented by the levels of braces and parentheses open before it,
// and which open levels were started by a function (the completion replays the others).
REPLServer.prototype.memory = function(cmd) {
  var level = this.lines.level;
  // A line that starts by closing levels sits at the depth it returns to.
  var indent = Math.max(0, level.length - /^[\})]*/.exec(cmd)[0].length);
  this.lines.push(cmd ? new Array(indent + 1).join('  ') + cmd : '');

  if (!cmd) {
    this.lines.level = [];
    return;
  }

  var down = cmd.match(/\{|\(/g);
  var up = cmd.match(/\}|\)/g);
  var depth = (down ? down.length : 0) - (up ? up.length : 0);

  if (depth > 0) {
    level.push({ line: this.lines.length - 1, depth: depth, isFunction: /\bfunction\b/.test(cmd) });
  } else {
    // Closing more than the innermost level opened goes on to the enclosing ones.
    while (depth < 0 && level.length) {
      var curr = level.pop();
      var left = curr.depth + depth;
      if (left > 0) {
        curr.depth = left;
        level.push(curr);
      }
      depth = left;
    }
  }
};


// Forgets an unfinished entry, its remembered lines too, so that a saved session has only
// what was evaluated.
REPLServer.prototype._dropEntry = function() {
  if (this.bufferedCommand) this.lines.length = this._entryStart;
  this.bufferedCommand = '';
  this.lines.level = [];
};


REPLServer.prototype.convertToContext = function(cmd) {
  var scopeVar = /^\s*var\s*([_\w\$]+)(.*)$/m;
  var scopeFunc = /^\s*function\s*([_\w\$]+)/;
  var matches;

  // Replaces: var foo = "bar";  with: self.context.foo = bar;
  matches = scopeVar.exec(cmd);
  if (matches && matches.length === 3) {
    return 'self.context.' + matches[1] + matches[2];
  }

  // Replaces: function foo() {};  with: foo = function foo() {};
  matches = scopeFunc.exec(this.bufferedCommand);
  if (matches && matches.length === 2) {
    return matches[1] + ' = ' + this.bufferedCommand;
  }

  return cmd;
};


// Completion.

var requireRE = /\brequire\s*\(['"](([\w\.\/-]+\/)?([\w\.\/-]*))/;
var simpleExpressionRE = /(([a-zA-Z_$](?:\w|\$)*)\.)*([a-zA-Z_$](?:\w|\$)*)\.?$/;

var standardGlobals = ['NaN', 'Infinity', 'undefined', 'eval', 'parseInt', 'parseFloat', 'isNaN',
  'isFinite', 'decodeURI', 'decodeURIComponent', 'encodeURI', 'encodeURIComponent', 'Object',
  'Function', 'Array', 'String', 'Boolean', 'Number', 'Date', 'RegExp', 'Error', 'EvalError',
  'RangeError', 'ReferenceError', 'SyntaxError', 'TypeError', 'URIError', 'Math', 'JSON'];

var keywords = ['break', 'case', 'catch', 'const', 'continue', 'debugger', 'default', 'delete',
  'do', 'else', 'export', 'false', 'finally', 'for', 'function', 'if', 'import', 'in',
  'instanceof', 'let', 'new', 'null', 'return', 'switch', 'this', 'throw', 'true', 'try',
  'typeof', 'var', 'void', 'while', 'with', 'yield'];

function addStandardGlobals(completionGroups, filter) {
  completionGroups.push(standardGlobals);
  if (filter) completionGroups.push(keywords);
}

// A readable stand-in that feeds the lines of an entry to a nested loop.
function ArrayStream() {
  Stream.call(this);
}
util.inherits(ArrayStream, Stream);
ArrayStream.prototype.readable = true;
ArrayStream.prototype.writable = true;
ArrayStream.prototype.resume = function() {};
ArrayStream.prototype.pause = function() {};
ArrayStream.prototype.write = function() {};
ArrayStream.prototype.run = function(lines) {
  for (var i = 0; i < lines.length; i++) this.emit('data', lines[i] + '\n');
};


REPLServer.prototype.complete = function(line, callback) {
  // Inside an unfinished entry its local names are worth offering: replay the entry, with
  // its function headers removed, into a nested loop and complete there.
  if (this.bufferedCommand) {
    var replay = this.lines.slice();
    this.lines.level.forEach(function(open) {
      if (open.isFunction) replay[open.line] = '';
    });
    var flat = new ArrayStream();
    var magic = new REPLServer('', flat);
    flat.run(replay);
    if (!magic.bufferedCommand) return magic.complete(line, callback);
  }

  var self = this;
  var completionGroups = [];
  var completeOn, match, filter, i, group;

  if ((match = line.match(/^\s*(\.\w*)$/))) {
    completionGroups.push(Object.keys(this.commands));
    completeOn = match[1];
    if (match[1].length > 1) filter = match[1];
    completionGroupsLoaded();
  } else if ((match = line.match(requireRE))) {
    completeOn = match[1];
    filter = match[1];
    var subdir = match[2] || '';
    group = requireCompletions(subdir);
    if (group.length) completionGroups.push(group);
    if (!subdir) completionGroups.push(exports._builtinLibs);
    completionGroupsLoaded();
  } else if (line.length === 0 || /\w|\.|\$/.test(line[line.length - 1])) {
    match = simpleExpressionRE.exec(line);
    if (line.length === 0 || match) {
      var expr;
      completeOn = match ? match[0] : '';
      if (line.length === 0) {
        filter = '';
        expr = '';
      } else if (line[line.length - 1] === '.') {
        filter = '';
        expr = match[0].slice(0, match[0].length - 1);
      } else {
        var bits = match[0].split('.');
        filter = bits.pop();
        expr = bits.join('.');
      }

      if (!expr) {
        if (this.useGlobal || vm.isContext(this.context)) {
          var proto = this.context;
          while ((proto = Object.getPrototypeOf(proto)))
            completionGroups.push(Object.getOwnPropertyNames(proto));
          completionGroups.push(Object.getOwnPropertyNames(this.context));
          addStandardGlobals(completionGroups, filter);
          completionGroupsLoaded();
        } else {
          this.eval('.scope', this.context, 'repl', function(err, globals) {
            if (err || !globals) {
              addStandardGlobals(completionGroups, filter);
            } else if (Array.isArray(globals[0])) {
              globals.forEach(function(g) { completionGroups.push(g); });
            } else {
              completionGroups.push(globals);
              addStandardGlobals(completionGroups, filter);
            }
            completionGroupsLoaded();
          });
        }
      } else {
        this._completionEval(expr, function(e, obj) {
          var memberGroups = [];
          if (obj !== null && obj !== undefined) {
            var isObject = typeof obj === 'object' || typeof obj === 'function';
            try {
              if (isObject) memberGroups.push(Object.getOwnPropertyNames(obj));
              var p = isObject ? Object.getPrototypeOf(obj) :
                                 (obj.constructor ? obj.constructor.prototype : null);
              // At most five prototype levels.
              for (var levels = 5; p !== null && p !== undefined && levels > 0; levels--) {
                memberGroups.push(Object.getOwnPropertyNames(p));
                p = Object.getPrototypeOf(p);
              }
            } catch (err) {
              // A proxy or a revoked object: offer what was found.
            }
          }
          if (memberGroups.length) {
            for (i = 0; i < memberGroups.length; i++) {
              completionGroups.push(memberGroups[i].map(function(member) {
                return expr + '.' + member;
              }));
            }
            if (filter) filter = expr + '.' + filter;
          }
          completionGroupsLoaded();
        });
      }
    } else {
      completionGroupsLoaded();
    }
  } else {
    completionGroupsLoaded();
  }

  // Filters each group by the prefix, sorts it, and merges the groups nearest last, each name
  // once, with an empty entry between groups.
  function completionGroupsLoaded() {
    if (completionGroups.length && filter) {
      completionGroups = completionGroups.map(function(g) {
        return g.filter(function(elem) { return elem.indexOf(filter) === 0; });
      }).filter(function(g) { return g.length > 0; });
    }

    var completions = [];
    if (completionGroups.length) {
      var seen = Object.create(null);
      for (i = completionGroups.length - 1; i >= 0; i--) {
        group = completionGroups[i].slice().sort();
        for (var j = 0; j < group.length; j++) {
          if (!seen[group[j]]) {
            completions.push(group[j]);
            seen[group[j]] = true;
          }
        }
        completions.push('');
      }
      while (completions.length && completions[completions.length - 1] === '')
        completions.pop();
    }

    callback(null, [completions, completeOn || '']);
  }
};

// Evaluates a dotted expression for completion. An error only means nothing to offer: it
// must not show up as the session's error.
REPLServer.prototype._completionEval = function(expr, callback) {
  if (!this._defaultEval) return this.eval(expr, this.context, 'repl', callback);
  var result;
  try {
    var script = compile(expr, 'repl');
    result = this.useGlobal ? script.runInThisContext({ displayErrors: false }) :
                              script.runInContext(this.context, { displayErrors: false });
  } catch (e) {
    return callback(e);
  }
  callback(null, result);
};

function regexpEscape(s) {
  return s.replace(/[-[\]{}()*+?.,\\^$|#\s]/g, '\\$&');
}

// Names require() could load from `subdir` of each search path.
function requireCompletions(subdir) {
  var exts = Object.keys(require.extensions);
  var indexRe = new RegExp('^index(' + exts.map(regexpEscape).join('|') + ')$');
  var paths = module.paths.concat(Module.globalPaths);
  var group = [];
  for (var i = 0; i < paths.length; i++) {
    var dir = path.resolve(paths[i], subdir);
    var files;
    try {
      files = fs.readdirSync(dir);
    } catch (e) {
      continue;
    }
    for (var f = 0; f < files.length; f++) {
      var name = files[f];
      var ext = path.extname(name);
      var base = name.slice(0, name.length - ext.length);
      // Versioned copies that package tools leave behind.
      if (/-\d+\.\d+(\.\d+)?/.test(base) || name === '.vorn') continue;
      if (exts.indexOf(ext) !== -1) {
        if (!subdir || base !== 'index') group.push(subdir + base);
        continue;
      }
      var abs = path.resolve(dir, name);
      try {
        if (!fs.statSync(abs).isDirectory()) continue;
        group.push(subdir + name + '/');
        if (fs.readdirSync(abs).some(function(sub) { return indexRe.test(sub); }))
          group.push(subdir + name);
      } catch (e) {
        // gone or unreadable: not offered
      }
    }
  }
  return group;
}


// Incomplete input.

function Recoverable(err) {
  this.err = err;
}
util.inherits(Recoverable, SyntaxError);

function compile(code, file) {
  return vm.createScript(code, { filename: file, displayErrors: false });
}

// The engine reports an unfinished entry (an open block, call, array, object, template,
// string or comment) as a syntax error found at the very end of the text: everything after
// the place it names is white space. A line break inside a quoted string is no such case:
// more lines cannot close it.
function isRecoverableError(e, code) {
  if (!e || e.name !== 'SyntaxError' || typeof e.lineNumber !== 'number') return false;
  if (/unescaped line break/.test(e.message)) return false;
  var lines = code.split('\n');
  var line = e.lineNumber - 1;
  if (line < 0 || line >= lines.length) return false;
  var rest = lines[line].slice(e.columnNumber) + '\n' + lines.slice(line + 1).join('\n');
  return /^\s*$/.test(rest);
}

// A syntax error in a text that uses await, which an async function would accept.
function isAwaitEntry(e, text) {
  if (e instanceof Recoverable || e.name !== 'SyntaxError' || !/\bawait\b/.test(text))
    return false;
  try {
    compile(asyncWrapper(text), 'repl');
    return true;
  } catch (err) {
    return false;
  }
}

// An expression gives its value; a single declaration assigns to the context so that the
// name outlives the entry; other statements run for their effect.
function asyncWrapper(text) {
  var declaration = /^\s*(?:var|let|const)\s+([A-Za-z_$][\w$]*)\s*=([\s\S]*?);?\s*$/.exec(text);
  if (declaration) {
    return '(async function() { ' + declaration[1] + ' = (' + declaration[2] + '\n); })()\n';
  }
  try {
    compile('(async function() { return (' + text + '\n); })', 'repl');
    return '(async function() { return (' + text + '\n); })()\n';
  } catch (e) {
    return '(async function() { ' + text + '\n })()\n';
  }
}

// The frames of the loop's own machinery below the entry are left out.
var ownFrame = new RegExp('\\(' + __filename.replace(/[.*+?^${}()|[\]\\\/]/g, '\\$&') + ':');

var vmFrame = /\(vm\.js:/;

function formatError(e) {
  if (!e || typeof e.stack !== 'string' || !e.stack) return String(e);
  var lines = e.stack.split('\n');
  for (var i = 1; i < lines.length; i++) {
    if (!ownFrame.test(lines[i])) continue;
    // The compiling or running call of vm goes too.
    while (i > 1 && vmFrame.test(lines[i - 1])) i--;
    return lines.slice(0, i).join('\n');
  }
  return e.stack;
}


function defineDefaultCommands(repl) {
  repl.defineCommand('break', {
    help: 'Sometimes you get stuck, this gets you out',
    action: function() {
      this._dropEntry();
      this.displayPrompt();
    }
  });

  repl.defineCommand('clear', {
    help: repl.useGlobal ? 'Alias for .break' : 'Break, and also clear the local context',
    action: function() {
      this.bufferedCommand = '';
      this.lines.level = [];
      if (!this.useGlobal) {
        this.outputStream.write('Clearing context...\n');
        this.resetContext();
      }
      this.displayPrompt();
    }
  });

  repl.defineCommand('exit', {
    help: 'Exit the repl',
    action: function() {
      this.close();
    }
  });

  repl.defineCommand('help', {
    help: 'Show repl options',
    action: function() {
      var self = this;
      Object.keys(this.commands).sort().forEach(function(name) {
        self.outputStream.write(name + '\t' + (self.commands[name].help || '') + '\n');
      });
      this.displayPrompt();
    }
  });

  repl.defineCommand('save', {
    help: 'Save all evaluated commands in this REPL session to a file',
    action: function(file) {
      try {
        fs.writeFileSync(file, this.lines.join('\n') + '\n');
        this.outputStream.write('Session saved to:' + file + '\n');
      } catch (e) {
        this.outputStream.write('Failed to save:' + file + '\n');
      }
      this.displayPrompt();
    }
  });

  repl.defineCommand('load', {
    help: 'Load JS from a file into the REPL session',
    action: function(file) {
      var data;
      try {
        if (fs.statSync(file).isFile()) data = fs.readFileSync(file, 'utf8');
      } catch (e) {
        // reported below
      }
      if (data === undefined) {
        this.outputStream.write('Failed to load:' + file + '\n');
        this.displayPrompt();
        return;
      }
      // On a terminal the lines show as if typed; a plain interface takes them as lines,
      // after the one that asked for them.
      var self = this;
      data.split('\n').forEach(function(line) {
        if (!line) return;
        if (self.terminal) self.write(line + '\n');
        else self._onLine(line);
      });
      this.displayPrompt();
    }
  });
}


// The history of the process's own loop lives in a file between sessions (oldest line
// first). A file that cannot be written is reported once; the session goes on without it.
REPLServer.prototype._keepHistory = function(file) {
  if (!this.terminal || !file) return;
  var self = this;
  try {
    var saved = fs.readFileSync(file, 'utf8').split('\n').filter(function(l) { return l; });
    this.history = saved.slice(-30).reverse();
  } catch (e) {
    // no history yet
  }
  var warned = false;
  this._saveHistory = function() {
    try {
      fs.writeFileSync(file, self.history.slice().reverse().join('\n') + '\n', { mode: 384 });
    } catch (e) {
      if (warned) return;
      warned = true;
      self.outputStream.write('Cannot keep the REPL history in ' + file + ': ' + e.message + '\n');
    }
  };
};
