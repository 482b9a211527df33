// The first script the runtime runs. Its value is a function taking `process`: it turns
// `process` into an event emitter, installs the globals, the next-tick queue, the standard
// streams, exit and kill, signal events and the IPC channel, defines the loader of the
// built-in modules, and chooses what the process runs.

(function(process) {
  this.global = this;

  function startup() {
    var EventEmitter = NativeModule.require('events');

    // Libraries tell this runtime from a browser by the class tag.
    process.__proto__ = Object.create(EventEmitter.prototype, {
      constructor: {
        value: process.constructor
      },
      [Symbol.toStringTag]: {
        value: 'process'
      }
    });
    EventEmitter.call(process);

    process.EventEmitter = EventEmitter;

    // Errors may happen from here on: handle them first.
    startup.processFatal();

    startup.globalVariables();
    startup.errorCallSites();
    startup.globalTimeouts();
    startup.globalLazy();
    startup.globalConsole();

    startup.processAssert();
    startup.processConfig();
    startup.processNextTick();
    startup.processStdio();
    startup.processKillAndExit();
    startup.processSignalHandlers();

    // The agent's environment must leave the channel variable to the main one.
    if (process.argv[1] !== '--debug-agent')
      startup.processChannel();

    startup.processRawDebug();

    // import() in every script; the ES module loader is loaded by its first use.
    process.binding('module_wrap').setLoader(function() {
      NativeModule.require('_esm_loader');
    });

    startup.resolveArgv0();

    if (NativeModule.exists('_third_party_main') &&
        process.argv[1] !== '--debug-agent') {
      // An executable that carries an application runs it instead of the command line.
      process.nextTick(function() {
        startup.clusterWorker();
        NativeModule.require('_third_party_main');
      });

    } else if (process.argv[1] == 'debug') {
      var d = NativeModule.require('_debugger');
      d.start();

    } else if (process.argv[1] == '--debug-agent') {
      var d = NativeModule.require('_debugger_agent');
      d.start();

    } else if (process._eval != null) {
      evalScript('[eval]');
    } else if (process.argv[1]) {
      var path = NativeModule.require('path');
      process.argv[1] = path.resolve(process.argv[1]);

      startup.clusterWorker();

      var Module = NativeModule.require('module');

      if (process.execArgv.some(function(arg) {
            return arg.match(/^--debug-brk(=[0-9]*)?$/);
          })) {

        // Give a debugger client time to connect before the first line runs.
        var debugTimeout = +process.env.KESH_DEBUG_TIMEOUT || 50;
        setTimeout(Module.runMain, debugTimeout);

      } else {
        Module.runMain();
      }

    } else {
      var Module = NativeModule.require('module');

      if (process._forceRepl || process.binding('tty_wrap').isTTY(0)) {
        var opts = {
          useGlobal: true,
          ignoreUndefined: false
        };
        if (parseInt(process.env['KESH_NO_READLINE'], 10)) {
          opts.terminal = false;
        }
        if (parseInt(process.env['KESH_DISABLE_COLORS'], 10)) {
          opts.useColors = false;
        }
        var repl = Module.requireRepl().start(opts);
        var historyFile = process.env.KESH_REPL_HISTORY;
        if (historyFile === undefined && process.env.HOME) {
          historyFile = NativeModule.require('path').join(process.env.HOME,
                                                          '.kesh_repl_history');
        }
        repl._keepHistory(historyFile);
        repl.on('exit', function() {
          process.exit();
        });

      } else {
        process.stdin.setEncoding('utf8');

        var code = '';
        process.stdin.on('data', function(d) {
          code += d;
        });

        process.stdin.on('end', function() {
          process._eval = code;
          evalScript('[stdin]');
        });
      }
    }
  }

  // A cluster worker talks to its master first.
  startup.clusterWorker = function() {
    if (!process.env.KESH_UNIQUE_ID) return;
    NativeModule.require('cluster')._setupWorker();
    delete process.env.KESH_UNIQUE_ID;  // not for our own children
  };

  startup.globalVariables = function() {
    global.process = process;
    global.global = global;
    global.GLOBAL = global;
    global.root = global;
    global.Buffer = NativeModule.require('buffer').Buffer;
    process.domain = null;
    process._exiting = false;
  };

  // Error stacks. The text keeps the engine's format, with Error.stackTraceLimit frames and
  // the names the engine makes up for anonymous functions and prototype methods read as
  // users know them. With Error.prepareStackTrace set, the stack is its answer for the error
  // and the frames as call-site objects, made when `stack` is first read.
  startup.errorCallSites = function() {
    var binding = process.binding('call_sites');
    var engineStack = Object.getOwnPropertyDescriptor(Error.prototype, 'stack');
    var capture = Error.captureStackTrace;
    var preparing = false;  // a preparer that reads a stack gets the text

    function keep(target, value) {
      if (Object.isExtensible(target))
        Object.defineProperty(target, 'stack', { value: value, writable: true, configurable: true });
      return value;
    }

    function frameLimit() {
      var limit = Error.stackTraceLimit;
      return typeof limit === 'number' && limit === limit ? Math.max(0, limit) : 0;
    }

    // 'outer/<' and 'f/</<' are the engine's names for anonymous functions; 'A.prototype.m'
    // is known as 'A.m'.
    function readableName(name) {
      if (name.charCodeAt(name.length - 1) === 60 /* < */) return null;
      return name.indexOf('.prototype.') === -1 ? name : name.replace('.prototype.', '.');
    }

    var frameLine = /\n    at (?:([^\n]*?) \(([^\n]*)\)|([^\n]*))/g;

    function readableText(text) {
      var limit = frameLimit(), out = '', last = 0, count = 0, m;
      frameLine.lastIndex = 0;
      while ((m = frameLine.exec(text)) !== null) {
        if (count++ === limit) {
          return out + text.slice(last, m.index);
        }
        if (m[1] !== undefined) {
          var name = readableName(m[1]);
          if (name !== m[1]) {
            out += text.slice(last, m.index) + '\n    at ' + (name || '<anonymous>') + ' (' + m[2] + ')';
            last = frameLine.lastIndex;
          }
        }
      }
      return last === 0 ? text : out + text.slice(last);
    }

    // Built-in functions written in script ('map') are native frames; the engine's own steps
    // between them ('AsyncFunctionNext') are left out.
    var engineStep = /^(?![a-z]\w*$)/;

    function callSites(top, limit) {
      var sites = [], async = false;
      for (var f = top; f !== null && sites.length < limit;) {
        if (f.source !== 'self-hosted' || !engineStep.test(f.functionDisplayName))
          sites.push(new CallSite(f, async));
        if (f.parent !== null) {
          f = f.parent;
        } else {
          f = f.asyncParent;
          async = true;
        }
      }
      return sites;
    }

    // The preparer's answer; the text when there are no frames, or when it throws.
    function prepared(prepare, target, top, text) {
      if (top === null || preparing) return text();
      preparing = true;
      try {
        return prepare(target, callSites(top, frameLimit()));
      } catch (e) {
        return text();
      } finally {
        preparing = false;
      }
    }

    Object.defineProperty(Error.prototype, 'stack', {
      configurable: true,
      get: function() {
        var self = this;
        var prepare = Error.prepareStackTrace;
        if (typeof prepare === 'function')
          return keep(this, prepared(prepare, this, binding.errorFrames(this), engineText));
        return keep(this, engineText());
        function engineText() {
          var text = engineStack.get.call(self);
          return typeof text === 'string' ? readableText(text) : text;
        }
      },
      set: function(value) {
        keep(this, value);
      }
    });

    Error.captureStackTrace = function captureStackTrace(target, fn) {
      if (target === null || typeof target !== 'object' && typeof target !== 'function')
        throw new TypeError('Invalid argument');
      var skip = typeof fn === 'function' ? fn : captureStackTrace;
      var prepare = Error.prepareStackTrace;
      if (typeof prepare === 'function')
        keep(target, prepared(prepare, target, binding.captureFrames(skip), captureText));
      else
        captureText();
      function captureText() {
        capture(target, skip);
        return keep(target, readableText(target.stack));
      }
    };

    var evalSource = /^(.*) line (\d+) > (?:eval|Function)$/;

    function CallSite(frame, async) {
      this._frame = frame;
      this._async = async;
    }
    CallSite.prototype._evalMatch = function() {
      return evalSource.exec(this._frame.source);
    };
    CallSite.prototype.getFileName = function() {
      return this.isEval() || this.isNative() ? null : this._frame.source;
    };
    CallSite.prototype.getLineNumber = function() { return this._frame.line; };
    CallSite.prototype.getColumnNumber = function() { return this._frame.column; };
    CallSite.prototype.getFunctionName = function() {
      var name = this._frame.functionDisplayName;
      return name === null ? null : readableName(name);
    };
    // Of 'A.prototype.m' and 'obj.m', the name after the last dot.
    CallSite.prototype.getMethodName = function() {
      var name = this._frame.functionDisplayName;
      if (name === null || readableName(name) === null) return null;
      var dot = name.lastIndexOf('.');
      return dot === -1 ? null : name.slice(dot + 1);
    };
    CallSite.prototype.getTypeName = function() {
      var name = this._frame.functionDisplayName;
      var at = name === null ? -1 : name.indexOf('.prototype.');
      return at === -1 ? null : name.slice(0, at);
    };
    // Saved frames keep neither the receiver nor the callee.
    CallSite.prototype.getThis = function() { return undefined; };
    CallSite.prototype.getFunction = function() { return undefined; };
    CallSite.prototype.isNative = function() { return this._frame.source === 'self-hosted'; };
    CallSite.prototype.isEval = function() { return this._evalMatch() !== null; };
    CallSite.prototype.isConstructor = function() { return false; };
    CallSite.prototype.isAsync = function() { return this._async; };
    CallSite.prototype.isToplevel = function() { return this.getMethodName() === null; };
    // 'eval at NAME (FILE:LINE:COLUMN)' of the frame that ran the eval, or 'eval at FILE:LINE'.
    CallSite.prototype.getEvalOrigin = function() {
      var m = this._evalMatch();
      if (m === null) return undefined;
      for (var f = this._frame.parent; f !== null; f = f.parent) {
        if (f.source === m[1] && f.line === +m[2])
          return 'eval at ' + new CallSite(f, false).toString();
      }
      return 'eval at ' + m[1] + ':' + m[2];
    };
    CallSite.prototype.toString = function() {
      var where;
      if (this.isNative())
        where = 'native';
      else if (this.isEval())
        where = this.getEvalOrigin() + ', <anonymous>:' + this.getLineNumber() + ':' +
                this.getColumnNumber();
      else
        where = this.getFileName() + ':' + this.getLineNumber() + ':' + this.getColumnNumber();
      var name = this.getFunctionName();
      if (name === null && this.isEval()) name = 'eval';
      return (this._async ? 'async ' : '') + (name === null ? where : name + ' (' + where + ')');
    };
  };

  // Each timer global loads the timers module on its first call, and so does asking for
  // its promise form.
  startup.globalTimeouts = function() {
    var customPromisify = Symbol.for('kesh.util.promisify.custom');
    ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval',
     'setImmediate', 'clearImmediate'].forEach(function(name) {
      global[name] = function() {
        var t = NativeModule.require('timers');
        return t[name].apply(this, arguments);
      };
      Object.defineProperty(global[name], customPromisify, {
        configurable: true,
        get: function() {
          return NativeModule.require('timers')[name][customPromisify];
        }
      });
    });
  };

  // The globals of newer code, each made on first use; a script may replace them.
  startup.globalLazy = function() {
    function lazyGlobal(name, load) {
      function define(value) {
        Object.defineProperty(global, name, {
          value: value, writable: true, configurable: true, enumerable: false
        });
      }
      Object.defineProperty(global, name, {
        configurable: true,
        enumerable: false,
        get: function() {
          var value = load();
          define(value);
          return value;
        },
        set: define
      });
    }
    function member(module, name) {
      lazyGlobal(name, function() { return NativeModule.require(module)[name]; });
    }
    member('url', 'URL');
    member('url', 'URLSearchParams');
    member('util', 'TextEncoder');
    member('util', 'TextDecoder');
    ['AbortController', 'AbortSignal', 'EventTarget', 'Event', 'DOMException'].forEach(
      function(name) { member('_event_target', name); });
    lazyGlobal('structuredClone', function() {
      return NativeModule.require('_structured_clone');
    });
    lazyGlobal('performance', function() {
      return NativeModule.require('_performance');
    });

    // An error thrown by the callback is uncaught, as it would be from a tick.
    global.queueMicrotask = function queueMicrotask(callback) {
      if (typeof callback !== 'function')
        throw new TypeError('The "callback" argument must be of type function');
      Promise.resolve().then(function() {
        try {
          callback();
        } catch (err) {
          process.nextTick(function() { throw err; });
        }
      });
    };
  };

  startup.globalConsole = function() {
    global.__defineGetter__('console', function() {
      return NativeModule.require('console');
    });
  };


  startup._lazyConstants = null;

  startup.lazyConstants = function() {
    if (!startup._lazyConstants) {
      startup._lazyConstants = process.binding('constants');
    }
    return startup._lazyConstants;
  };

  // Promises still rejected with no handler once the ticks and promise jobs ran: each is
  // given to 'unhandledRejection', and without a listener reported as an uncaught exception
  // (--unhandled-rejections: "strict" reports first, "warn" prints and goes on, "none" only
  // emits). A handler that comes after that emits 'rejectionHandled'.
  startup.promiseRejections = function(takeRejections) {
    var mode = process._unhandledRejections;
    var unhandled = [];  // promise, reason, ...: in the order of the rejections
    var reported = new WeakSet();

    function take() {
      var events = takeRejections();
      for (var i = 0; i < events.length; i += 3) {
        var promise = events[i];
        if (!events[i + 1]) {
          unhandled.push(promise, events[i + 2]);
          continue;
        }
        var at = indexOfPromise(promise);
        if (at !== -1) {
          unhandled.splice(at, 2);
        } else if (reported.has(promise)) {
          reported.delete(promise);
          process.emit('rejectionHandled', promise);
        }
      }
    }

    function indexOfPromise(promise) {
      for (var i = 0; i < unhandled.length; i += 2) {
        if (unhandled[i] === promise) return i;
      }
      return -1;
    }

    // True when listeners may have queued work. Throws what is reported as uncaught; the
    // rest waits for the next pass.
    function processRejections() {
      take();
      while (unhandled.length !== 0) {
        var promise = unhandled.shift();
        var reason = unhandled.shift();
        reported.add(promise);
        if (mode === 'strict') throw uncaught(reason);
        if (process.emit('unhandledRejection', reason, promise) || mode === 'none') continue;
        if (mode === 'warn') {
          process._rawDebug('(kesh:' + process.pid + ') Unhandled promise rejection: ' +
                            describe(reason));
          continue;
        }
        throw uncaught(reason);
      }
      return true;
    }
    processRejections.waiting = function() { return unhandled.length !== 0; };

    function describe(reason) {
      if (reason instanceof Error && typeof reason.stack === 'string') return reason.stack;
      return NativeModule.require('util').inspect(reason);
    }

    // An error reason is thrown as it is; anything else in an error that shows it.
    function uncaught(reason) {
      if (reason instanceof Error) return reason;
      var err = new Error('A promise was rejected with ' + describe(reason) +
                          ' and no handler took it');
      err.code = 'ERR_UNHANDLED_REJECTION';
      err.reason = reason;
      return err;
    }

    return processRejections;
  };

  startup.processFatal = function() {
    process._fatalException = function(er) {
      var caught = false;
      // The callbacks that were running have ended.
      NativeModule.require('_async_context').reset();
      if (process.domain && process.domain._errorHandler)
        caught = process.domain._errorHandler(er);
      // What the domain did not handle still reaches 'uncaughtException'.
      if (!caught)
        caught = process.emit('uncaughtException', er);
      // if someone handled it, then great.  otherwise, die in C++ land
      // since that means that we'll exit the process, emit the 'exit' event
      if (!caught) {
        try {
          if (!process._exiting) {
            process._exiting = true;
            process.emit('exit', 1);
          }
        } catch (er) {
          // nothing to be done about it at this point.
        }
      }
      // if we handled an error, then make sure any ticks get processed
      if (caught)
        setImmediate(process._tickCallback);
      return caught;
    };
  };

  var assert;
  startup.processAssert = function() {
    assert = process.assert = function(x, msg) {
      if (!x) throw new Error(msg || 'assertion error');
    };
  };

  startup.processConfig = function() {
    var config = NativeModule._source.config;
    delete NativeModule._source.config;

    // The first line is a comment. Split and joined rather than replaced by pattern: compiling
    // the two patterns cost every start 0.26 M instructions.
    config = config.split('\n')
        .slice(1)
        .join('\n')
        .split('"').join('\\"')
        .split("'").join('"');

    process.config = JSON.parse(config, function(key, value) {
      if (value === 'true') return true;
      if (value === 'false') return false;
      return value;
    });
  };

  startup.processNextTick = function() {
    // Slots at and past the shared length are free: the array is kept and written over.
    var nextTickQueue = [];
    // The queue index before which the engine's promise jobs run next, -1 when they are not
    // scheduled. They hold a place in the order of ticks without an entry in the queue.
    var microtasksAt = -1;

    // Receives the native function that runs the engine's promise jobs and a field that is
    // non-zero while any are queued.
    var _runMicrotasks = {};
    var promiseJobs;

    // The queue's index and length, shared with native code so that it calls the tick
    // callback only when there is work. The native side hands back the shared array.
    var tickInfo = {};

    // Must match Environment::TickInfo in src/core/env.h.
    var kIndex = 0;
    var kLength = 1;

    process.nextTick = nextTick;
    // Needs to be accessible from beyond this scope.
    process._tickCallback = _tickCallback;
    process._tickDomainCallback = _tickDomainCallback;

    tickInfo = process._setupNextTick(tickInfo, _tickCallback, _runMicrotasks);

    var asyncContext = NativeModule.require('_async_context');
    promiseJobs = _runMicrotasks.pending;
    var rejectionEvents = _runMicrotasks.rejections;
    var processRejections = startup.promiseRejections(_runMicrotasks.takeRejections);
    _runMicrotasks = _runMicrotasks.runMicrotasks;

    function tickDone() {
      var index = tickInfo[kIndex];
      var length = tickInfo[kLength];
      if (length <= index) {
        tickInfo[kLength] = 0;
      } else if (index !== 0) {
        nextTickQueue.splice(0, index);
        tickInfo[kLength] = length - index;
      }
      if (microtasksAt !== -1)
        microtasksAt -= index;
      tickInfo[kIndex] = 0;
    }

    function scheduleMicrotasks() {
      if (microtasksAt === -1)
        microtasksAt = tickInfo[kLength];
    }

    // Runs the promise jobs when the queue has reached their place; false when the queue is
    // done.
    function runMicrotasksOrEnd() {
      if (tickInfo[kIndex] === microtasksAt) {
        microtasksAt = -1;
        if (promiseJobs[0] !== 0)
          _runMicrotasks();
        if (tickInfo[kIndex] < tickInfo[kLength])
          scheduleMicrotasks();
      }
      return tickInfo[kIndex] < tickInfo[kLength];
    }

    // Without domains; _setupDomainUse switches to _tickDomainCallback.
    function runTicks() {
      var callback, tock;

      scheduleMicrotasks();

      while (runMicrotasksOrEnd()) {
        tock = nextTickQueue[tickInfo[kIndex]];
        nextTickQueue[tickInfo[kIndex]++] = null;  // holds no callback that ran
        callback = tock.callback;
        // No try around the call: a rethrow would put its own place on the exception. The
        // entry is taken already, so should the process survive a throw, the next pass goes
        // on after it.
        if (tock.context !== undefined)
          runTickInContext(tock);
        else if (tock.args === undefined)
          callback();
        else
          callback.apply(null, tock.args);
        if (1e4 < tickInfo[kIndex])
          tickDone();
      }

      tickDone();
    }

    function runDomainTicks() {
      var callback, domain, tock;

      scheduleMicrotasks();

      while (runMicrotasksOrEnd()) {
        tock = nextTickQueue[tickInfo[kIndex]];
        nextTickQueue[tickInfo[kIndex]++] = null;  // holds no callback that ran
        callback = tock.callback;
        domain = tock.domain;
        if (domain)
          domain.enter();
        if (tock.context !== undefined)
          runTickInContext(tock);
        else if (tock.args === undefined)
          callback();
        else
          callback.apply(null, tock.args);
        if (1e4 < tickInfo[kIndex])
          tickDone();
        if (domain)
          domain.exit();
      }

      tickDone();
    }

    // Rejections are looked at once the ticks and promise jobs ran; their listeners may queue
    // more of both.
    function _tickCallback() {
      do {
        runTicks();
      } while (rejectionsWait() && processRejections());
    }

    function _tickDomainCallback() {
      do {
        runDomainTicks();
      } while (rejectionsWait() && processRejections());
    }

    function rejectionsWait() {
      return rejectionEvents[0] !== 0 || processRejections.waiting();
    }

    function runTickInContext(tock) {
      var previous = asyncContext.enter(tock.context);
      if (tock.args === undefined)
        tock.callback();
      else
        tock.callback.apply(null, tock.args);
      asyncContext.leave(tock.context, previous);
      asyncContext.ended(tock.context);
    }

    function nextTick(callback) {
      // Ticks queued while exiting would never run.
      if (process._exiting)
        return;

      var args;
      if (arguments.length > 1) {
        args = new Array(arguments.length - 1);
        for (var i = 1; i < arguments.length; i++)
          args[i - 1] = arguments[i];
      }

      var obj = {
        callback: callback,
        domain: process.domain || null,
        args: args,
        context: asyncContext.enabled ? asyncContext.resource('TickObject', null) : undefined
      };

      nextTickQueue[tickInfo[kLength]++] = obj;
    }
  };

  function evalScript(name) {
    var Module = NativeModule.require('module');
    var path = NativeModule.require('path');
    var cwd = process.cwd();

    var module = new Module(name);
    module.filename = path.join(cwd, name);
    module.paths = Module._keshModulePaths(cwd);
    var script = process._eval;
    if (!Module._contextLoad) {
      var body = script;
      script = 'global.__filename = ' + JSON.stringify(name) + ';\n' +
               'global.exports = exports;\n' +
               'global.module = module;\n' +
               'global.__dirname = __dirname;\n' +
               'global.require = require;\n' +
               'return require("vm").runInThisContext(' +
               JSON.stringify(body) + ', { filename: ' +
               JSON.stringify(name) + ' });\n';
    }
    var result = module._compile(script, name + '-wrapper');
    if (process._print_eval) console.log(result);
    // As after the main module: its ticks, and its rejections before any later callback.
    process._tickCallback();
  }

  function createWritableStdioStream(fd) {
    var stream;
    var tty_wrap = process.binding('tty_wrap');

    switch (tty_wrap.guessHandleType(fd)) {
      case 'TTY':
        var tty = NativeModule.require('tty');
        stream = new tty.WriteStream(fd);
        stream._type = 'tty';

        // Standard streams must not keep the loop alive.
        if (stream._handle && stream._handle.unref) {
          stream._handle.unref();
        }
        break;

      case 'FILE':
        var fs = NativeModule.require('fs');
        stream = new fs.SyncWriteStream(fd, { autoClose: false });
        stream._type = 'fs';
        break;

      case 'PIPE':
      case 'TCP':
        var net = NativeModule.require('net');
        stream = new net.Socket({
          fd: fd,
          readable: false,
          writable: true
        });

        // Write-only socket over an existing descriptor.
        stream.readable = false;
        stream.read = null;
        stream._type = 'pipe';

        // Standard streams must not keep the loop alive.
        if (stream._handle && stream._handle.unref) {
          stream._handle.unref();
        }
        break;

      default:
        throw new Error('Implement me. Unknown stream file type!');
    }

    stream.fd = fd;

    stream._isStdio = true;

    return stream;
  }

  startup.processStdio = function() {
    var stdin, stdout, stderr;

    process.__defineGetter__('stdout', function() {
      if (stdout) return stdout;
      stdout = createWritableStdioStream(1);
      stdout.destroy = stdout.destroySoon = function(er) {
        er = er || new Error('process.stdout cannot be closed.');
        stdout.emit('error', er);
      };
      if (stdout.isTTY) {
        process.on('SIGWINCH', function() {
          stdout._refreshSize();
        });
      }
      return stdout;
    });

    process.__defineGetter__('stderr', function() {
      if (stderr) return stderr;
      stderr = createWritableStdioStream(2);
      stderr.destroy = stderr.destroySoon = function(er) {
        er = er || new Error('process.stderr cannot be closed.');
        stderr.emit('error', er);
      };
      return stderr;
    });

    process.__defineGetter__('stdin', function() {
      if (stdin) return stdin;

      var tty_wrap = process.binding('tty_wrap');
      var fd = 0;

      switch (tty_wrap.guessHandleType(fd)) {
        case 'TTY':
          var tty = NativeModule.require('tty');
          stdin = new tty.ReadStream(fd, {
            highWaterMark: 0,
            readable: true,
            writable: false
          });
          break;

        case 'FILE':
          var fs = NativeModule.require('fs');
          stdin = new fs.ReadStream(null, { fd: fd, autoClose: false });
          break;

        case 'PIPE':
        case 'TCP':
          var net = NativeModule.require('net');
          stdin = new net.Socket({
            fd: fd,
            readable: true,
            writable: false
          });
          break;

        default:
          throw new Error('Implement me. Unknown stdin file type!');
      }

      stdin.fd = fd;

      // stdin starts paused: stop the handle's reading to match.
      if (stdin._handle && stdin._handle.readStop) {
        stdin._handle.reading = false;
        stdin._readableState.reading = false;
        stdin._handle.readStop();
      }

      // A paused stdin must stop reading at once so that the process can end.
      stdin.on('pause', function() {
        if (!stdin._handle)
          return;
        stdin._readableState.reading = false;
        stdin._handle.reading = false;
        stdin._handle.readStop();
      });

      return stdin;
    });

    process.openStdin = function() {
      process.stdin.resume();
      return process.stdin;
    };
  };

  startup.processKillAndExit = function() {

    process.exit = function(code) {
      if (code || code === 0)
        process.exitCode = code;

      if (!process._exiting) {
        process._exiting = true;
        process.emit('exit', process.exitCode || 0);
      }
      process.reallyExit(process.exitCode || 0);
    };

    process.kill = function(pid, sig) {
      var err;

      if (pid != (pid | 0)) {
        throw new TypeError('invalid pid');
      }

      // Signal 0 only tests for the process.
      if (0 === sig) {
        err = process._kill(pid, 0);
      } else {
        sig = sig || 'SIGTERM';
        if (startup.lazyConstants()[sig] &&
            sig.slice(0, 3) === 'SIG') {
          err = process._kill(pid, startup.lazyConstants()[sig]);
        } else {
          throw new Error('Unknown signal: ' + sig);
        }
      }

      if (err) {
        var errnoException = NativeModule.require('util')._errnoException;
        throw errnoException(err, 'kill');
      }

      return true;
    };
  };

  startup.processSignalHandlers = function() {
    var EventEmitter = NativeModule.require('events');
    var signalWraps = {};
    var addListener = process.addListener;
    var removeListener = process.removeListener;

    function isSignal(event) {
      return event.slice(0, 3) === 'SIG' &&
             startup.lazyConstants().hasOwnProperty(event);
    }

    // Signal names get a signal handle while they have listeners.
    process.on = process.addListener = function(type, listener) {
      if (isSignal(type) &&
          !signalWraps.hasOwnProperty(type)) {
        var Signal = process.binding('signal_wrap').Signal;
        var wrap = new Signal();

        wrap.unref();

        wrap.onsignal = function() { process.emit(type); };

        var signum = startup.lazyConstants()[type];
        var err = wrap.start(signum);
        if (err) {
          wrap.close();
          var errnoException = NativeModule.require('util')._errnoException;
          throw errnoException(err, 'uv_signal_start');
        }

        signalWraps[type] = wrap;
      }

      return addListener.apply(this, arguments);
    };

    process.removeListener = function(type, listener) {
      var ret = removeListener.apply(this, arguments);
      if (isSignal(type)) {
        assert(signalWraps.hasOwnProperty(type));

        if (EventEmitter.listenerCount(this, type) === 0) {
          signalWraps[type].close();
          delete signalWraps[type];
        }
      }

      return ret;
    };
  };


  startup.processChannel = function() {
    // A forked child reads messages from the descriptor its parent passed.
    if (process.env.KESH_CHANNEL_FD) {
      var fd = parseInt(process.env.KESH_CHANNEL_FD, 10);
      assert(fd >= 0);

      delete process.env.KESH_CHANNEL_FD;  // not for our own children

      var cp = NativeModule.require('child_process');

      // Handles may arrive with the first message.
      process.binding('tcp_wrap');

      cp._forkChild(fd);
      assert(process.send);
    }
  };


  startup.processRawDebug = function() {
    var format = NativeModule.require('util').format;
    var rawDebug = process._rawDebug;
    process._rawDebug = function() {
      rawDebug(format.apply(null, arguments));
    };
  };


  startup.resolveArgv0 = function() {
    var cwd = process.cwd();

    // A relative program path becomes absolute; a bare name came from a PATH lookup.
    var argv0 = process.argv[0];
    if (argv0.indexOf('/') !== -1 && argv0.charAt(0) !== '/') {
      var path = NativeModule.require('path');
      process.argv[0] = path.join(cwd, process.argv[0]);
    }
  };

  // The loader of the built-in modules, whose sources are embedded in the executable.

  var ContextifyScript = process.binding('contextify').ContextifyScript;
  function runInThisContext(code, options) {
    var script = new ContextifyScript(code, options);
    return script.runInThisContext();
  }

  function NativeModule(id) {
    this.filename = id + '.js';
    this.id = id;
    this.exports = {};
    this.loaded = false;
  }

  NativeModule._source = process.binding('natives');
  NativeModule._cache = {};

  NativeModule.require = function(id) {
    if (id == 'native_module') {
      return NativeModule;
    }

    var cached = NativeModule.getCached(id);
    if (cached) {
      return cached.exports;
    }

    if (!NativeModule.exists(id)) {
      throw new Error('No such native module ' + id);
    }

    process.moduleLoadList.push('NativeModule ' + id);

    var nativeModule = new NativeModule(id);

    nativeModule.cache();
    nativeModule.compile();

    return nativeModule.exports;
  };

  NativeModule.getCached = function(id) {
    return NativeModule._cache[id];
  };

  NativeModule.exists = function(id) {
    return NativeModule._source.hasOwnProperty(id);
  };

  NativeModule.getSource = function(id) {
    return NativeModule._source[id];
  };

  NativeModule.wrap = function(script) {
    return NativeModule.wrapper[0] + script + NativeModule.wrapper[1];
  };

  NativeModule.wrapper = [
    '(function (exports, require, module, __filename, __dirname) { ',
    '\n});'
  ];

  // Compiled built-in modules of the startup image, so that start-up parses no source.
  var runBuiltin = process.binding('snapshot').runBuiltin;

  NativeModule.prototype.compile = function() {
    var fn = runBuiltin(this.id);
    if (fn === undefined) {
      var source = NativeModule.getSource(this.id);
      source = NativeModule.wrap(source);
      fn = runInThisContext(source, { filename: this.filename });
    }
    fn(this.exports, NativeModule.require, this, this.filename);

    this.loaded = true;
  };

  NativeModule.prototype.cache = function() {
    NativeModule._cache[this.id] = this;
  };

  startup();
});
