'use strict';

// The debugger protocol, run in a global of its own beside the program: JSON requests from the
// clients are answered on the engine's Debugger, which also stops the program at breakpoints,
// steps and exceptions. While stopped, the program waits here for the commands of a client.

// Scope types of the protocol.
var ScopeType = { Global: 0, Local: 1, With: 2, Closure: 3, Catch: 4, Block: 5, Script: 6 };
var kMaxStringLength = 80;

exports.attach = function attach(debuggee, host) {
  return new Session(debuggee, host);
};

function Session(debuggee, host) {
  this.host = host;
  this.debuggee = debuggee;
  this.dbg = new Debugger();
  this.global = this.dbg.addDebuggee(debuggee);
  this.seq = 1;
  this.breakpoints = [];
  this.nextBreakpoint = 1;
  this.breakOnExceptions = false;
  this.breakOnUncaught = false;
  this.scriptIds = new Map();
  this.nextScriptId = 1;
  this.paused = null;       // { frame, frames } while stopped
  this.handles = null;      // handle -> value, while stopped
  this.handleOf = null;     // value -> handle
  this.nextHandle = 1;
  this.stepping = null;     // { action, count, frames: [frames given hooks] }
  this.dispatching = false;
  this.evaluating = false;  // disable_break: evaluation runs past breakpoints
  this.lastThrow = null;    // { value, frame } of the exception being unwound

  var self = this;
  this.dbg.onNewScript = function(script) {
    self.onNewScript(script);
  };
  this.dbg.onDebuggerStatement = function(frame) {
    return self.pause(frame, 'break', {});
  };
  if (host.breakOnStart) {
    var main = this.mainScript();
    this.dbg.onEnterFrame = function(frame) {
      if (!frame.script || (main && frame.script.url !== main)) return;
      self.dbg.onEnterFrame = undefined;
      self.stepping = { action: 'in', count: 1, frames: [] };
      self.waitingForClient = true;
      self.stepAt(frame, 'start');
    };
  }
}

Session.prototype.mainScript = function() {
  try {
    var process = this.debuggee.process;
    var main = process && process.argv && process.argv[1];
    return typeof main === 'string' && main.charAt(0) === '/' ? main : null;
  } catch (e) {
    return null;
  }
};

// The host calls these three.

Session.prototype.dispatch = function() {
  if (this.paused || this.dispatching) return;
  this.dispatching = true;
  try {
    var text;
    while (!this.paused && (text = this.host.takeCommand(false)) !== null)
      this.handle(text);
  } finally {
    this.dispatching = false;
  }
};

Session.prototype.requestPause = function() {
  this.suspend();
};

Session.prototype.detach = function() {
  this.clearStepping();
  this.breakpoints.forEach(function(bp) {
    this.clearLocations(bp);
  }, this);
  this.breakpoints = [];
  this.dbg.onNewScript = undefined;
  this.dbg.onDebuggerStatement = undefined;
  this.dbg.onEnterFrame = undefined;
  this.dbg.onExceptionUnwind = undefined;
  this.dbg.removeAllDebuggees();
};

// Messages.

Session.prototype.send = function(message) {
  message.seq = this.seq++;
  this.host.send(JSON.stringify(message));
};

Session.prototype.event = function(name, body) {
  this.send({ type: 'event', event: name, body: body });
};

Session.prototype.handle = function(text) {
  var request;
  try {
    request = JSON.parse(text);
  } catch (e) {
    this.send({ type: 'response', request_seq: 0, success: false,
                message: 'Invalid JSON in request: ' + e.message, running: !this.paused });
    return;
  }
  var response = { type: 'response', request_seq: 0, command: undefined, success: false };
  if (request === null || typeof request !== 'object' || Array.isArray(request)) {
    response.message = 'Request must be an object';
  } else if (typeof request.seq !== 'number' || request.seq !== Math.floor(request.seq) ||
             request.seq < 0) {
    response.command = request.command;
    response.message = 'Missing or invalid seq in request';
  } else if (request.type !== 'request') {
    response.request_seq = request.seq;
    response.message = 'Type of request must be "request"';
  } else if (typeof request.command !== 'string' ||
             !Object.prototype.hasOwnProperty.call(commands, request.command)) {
    response.request_seq = request.seq;
    response.command = request.command;
    response.message = 'Unknown command "' + request.command + '" in request';
  } else {
    response.request_seq = request.seq;
    response.command = request.command;
    this.refs = [];
    this.refSeen = new Set();
    this.inlineRefs = false;
    try {
      var args = request.arguments;
      if (args !== undefined && (args === null || typeof args !== 'object'))
        throw new Error('Arguments must be an object');
      var body = commands[request.command].call(this, args || {}, response);
      response.success = true;
      if (body !== undefined) response.body = body;
      response.refs = this.refs;
    } catch (e) {
      response.success = false;
      response.message = e && e.message !== undefined ? String(e.message) : String(e);
      delete response.body;
    }
    this.refs = null;
  }
  response.running = !this.paused;
  this.send(response);
};

// Stopping.

// Called by hooks: the program stays here until a client lets it go on.
Session.prototype.pause = function pauseHook(frame, kind, details) {
  if (this.paused || this.evaluating) return undefined;
  // Nobody could let the program go on, but for the stop before the first line that waits
  // for a client.
  if (!this.host.hasClients() && !this.waitingForClient) return undefined;
  this.clearStepping();
  this.waitingForClient = false;
  this.paused = { frame: frame };
  this.handles = new Map();
  this.handleOf = new Map();
  this.refs = [];
  this.refSeen = new Set();
  var body = this.positionBody(details.origin || frame);
  if (kind === 'break') {
    body.breakpoints = details.breakpoints;
  } else {
    body.uncaught = details.uncaught;
    body.exception = this.mirror(details.exception, true);
  }
  this.refs = null;
  this.event(kind, body);
  while (this.paused) {
    var text = this.host.takeCommand(true);
    if (text === null) {
      this.resume();
      break;
    }
    this.handle(text);
  }
  this.handles = null;
  this.handleOf = null;
  return undefined;
};

Session.prototype.resume = function() {
  this.paused = null;
};

// `place` is a frame, or a script and offset.
Session.prototype.positionBody = function(place) {
  var where = this.location(place);
  return {
    invocationText: place.older !== undefined ? this.frameText(place, 0) : '',
    sourceLine: where.line,
    sourceColumn: where.column,
    sourceLineText: where.text,
    script: this.scriptInfo(place.script)
  };
};

// A frame's position, 0-based as the protocol counts.
Session.prototype.location = function(frame) {
  var loc = frame.script.getOffsetLocation(frame.offset);
  var line = loc.lineNumber - 1;
  return { line: line, column: loc.columnNumber, text: sourceLine(frame.script.source, line) };
};

function sourceLine(source, line) {
  var text = source.text || '';
  var lines = text.split('\n');
  return line >= 0 && line < lines.length ? lines[line] : '';
}

// Stepping: the hooks that stop at the next line, the next call or the caller.

Session.prototype.startStep = function(action, count) {
  var frame = this.paused && this.paused.frame;
  if (!frame) return;
  if (action !== 'in' && action !== 'next' && action !== 'out')
    throw new Error('Invalid stepaction argument "' + action + '".');
  if (count !== undefined && (typeof count !== 'number' || count < 1 || count !== Math.floor(count)))
    throw new Error('Invalid stepcount argument "' + count + '".');
  this.stepping = { action: action, count: count || 1, frames: [] };
  this.stepAt(frame, 'pause');
};

// Sets the hooks of one step from `frame`.
Session.prototype.stepAt = function(frame, from) {
  var self = this;
  var step = this.stepping;
  var startLine = from === 'pause' ? frame.script.getOffsetLocation(frame.offset).lineNumber : -1;
  function onStep() {
    var loc = this.script.getOffsetLocation(this.offset);
    if (!loc.isEntryPoint || loc.lineNumber === startLine) return undefined;
    return self.stepDone(this);
  }
  function onPop() {
    var older = this.older;
    if (!older || self.stepping !== step) return;
    self.hook(older);
    // Back in the caller, at the call that returned.
    older.onStep = function() {
      return self.stepDone(this);
    };
  }
  this.hook(frame);
  if (step.action !== 'out') frame.onStep = onStep;
  frame.onPop = onPop;
  if (step.action === 'in') {
    this.dbg.onEnterFrame = function(entered) {
      if (!entered.script || entered === frame) return;
      self.dbg.onEnterFrame = undefined;
      self.hook(entered);
      entered.onStep = function() {
        var loc = this.script.getOffsetLocation(this.offset);
        if (!loc.isEntryPoint) return undefined;
        return self.stepDone(this);
      };
    };
  }
};

Session.prototype.hook = function(frame) {
  if (this.stepping && this.stepping.frames.indexOf(frame) === -1) this.stepping.frames.push(frame);
};

Session.prototype.stepDone = function(frame) {
  var step = this.stepping;
  if (!step || this.evaluating) return undefined;
  if (--step.count > 0) {
    this.clearHooks();
    this.stepAt(frame, 'pause');
    return undefined;
  }
  return this.pause(frame, 'break', {});
};

Session.prototype.clearHooks = function() {
  if (!this.stepping) return;
  this.stepping.frames.forEach(function(frame) {
    if (frame.onStack) {
      frame.onStep = undefined;
      frame.onPop = undefined;
    }
  });
  this.stepping.frames = [];
  this.dbg.onEnterFrame = undefined;
};

Session.prototype.clearStepping = function() {
  this.clearHooks();
  this.stepping = null;
};

// Stops at the next line the program runs: in the running script, or at the next call.
Session.prototype.suspend = function() {
  if (this.paused) return;
  var self = this;
  this.stepping = { action: 'in', count: 1, frames: [] };
  var frame = this.dbg.getNewestFrame();
  if (frame && frame.script) {
    this.hook(frame);
    frame.onStep = function() {
      return self.stepDone(this);
    };
  }
  this.dbg.onEnterFrame = function(entered) {
    if (!entered.script) return;
    self.dbg.onEnterFrame = undefined;
    self.hook(entered);
    entered.onStep = function() {
      return self.stepDone(this);
    };
  };
};

// Exceptions.

Session.prototype.setExceptionHook = function() {
  var self = this;
  if (!this.breakOnExceptions && !this.breakOnUncaught) {
    this.dbg.onExceptionUnwind = undefined;
    return;
  }
  this.dbg.onExceptionUnwind = function(frame, value) {
    return self.onExceptionUnwind(frame, value);
  };
};

Session.prototype.onExceptionUnwind = function(frame, value) {
  if (this.evaluating || this.paused) return undefined;
  var last = this.lastThrow;
  // The same exception passing on to an older frame.
  var same = last !== null && last.value === value && last.older === frame;
  var origin = same ? last.origin : { script: frame.script, offset: frame.offset };
  this.lastThrow = { value: value, older: frame.older, origin: origin };
  if (!same && this.breakOnExceptions)
    return this.pause(frame, 'exception', { exception: value, uncaught: false });
  if (this.breakOnUncaught && !frame.older) {
    var self = this;
    // Only an exception that leaves the oldest frame is uncaught.
    frame.onPop = function(completion) {
      if (completion && 'throw' in completion && completion.throw === value)
        self.pauseAtExit(this, value, origin);
    };
  }
  return undefined;
};

// The program stops in the oldest frame; the event tells where the exception was thrown.
Session.prototype.pauseAtExit = function(frame, value, origin) {
  if (this.breakOnExceptions) return;
  this.pause(frame, 'exception', { exception: value, uncaught: true, origin: origin });
};

// Scripts.

Session.prototype.sourceId = function(source) {
  var id = this.scriptIds.get(source);
  if (id === undefined) {
    id = this.nextScriptId++;
    this.scriptIds.set(source, id);
  }
  return id;
};

Session.prototype.scriptInfo = function(script) {
  var source = script.source;
  return {
    id: this.sourceId(source),
    name: source.url || '',
    lineOffset: 0,
    columnOffset: 0,
    lineCount: (source.text || '').split('\n').length
  };
};

// One entry per source: the top-level script of each.
Session.prototype.sources = function() {
  var seen = new Map();
  this.dbg.findScripts().forEach(function(script) {
    var source = script.source;
    if (!seen.has(source)) seen.set(source, script);
  });
  var list = [];
  seen.forEach(function(script, source) {
    list.push(source);
  });
  return list;
};

Session.prototype.scriptMirror = function(source, includeSource) {
  var text = source.text || '';
  var name = source.url || '';
  var lineCount = text.split('\n').length;
  var mirror = {
    handle: this.handleFor(source),
    type: 'script',
    name: name,
    id: this.sourceId(source),
    lineOffset: 0,
    columnOffset: 0,
    lineCount: lineCount,
    sourceStart: text.slice(0, 80),
    sourceLength: text.length,
    scriptType: 2,
    compilationType: 0,
    text: name + ' (lines: ' + lineCount + ')'
  };
  if (includeSource) mirror.source = text;
  return mirror;
};

Session.prototype.onNewScript = function(script) {
  var self = this;
  this.breakpoints.forEach(function(bp) {
    if (bp.type !== 'function' && self.matches(bp, script.source))
      self.placeInScripts(bp, scriptsOf(script));
  });
  this.event('afterCompile', { script: this.scriptMirror(script.source, false) });
};

// Breakpoints.

Session.prototype.matches = function(bp, source) {
  var url = source.url || '';
  if (bp.type === 'scriptId') return this.sourceId(source) === bp.target;
  if (bp.type === 'scriptRegExp') return new RegExp(bp.target).test(url);
  return url === bp.target || (bp.target.indexOf('/') === -1 && url.slice(-bp.target.length - 1) === '/' + bp.target);
};

// Every script of `top` (it and the functions inside it) that has code on the line.
function scriptsOf(top) {
  var list = [top];
  for (var i = 0; i < list.length; i++)
    list.push.apply(list, list[i].getChildScripts());
  return list;
}

// The first place at or after the breakpoint's line with code; only the first such line counts.
Session.prototype.placeInScripts = function(bp, scripts) {
  var last = 0;
  scripts.forEach(function(script) {
    last = Math.max(last, script.startLine + script.lineCount);
  });
  for (var line = bp.line + 1; line <= last; line++) {
    var found = [];
    scripts.forEach(function(script) {
      if (line < script.startLine || line >= script.startLine + script.lineCount) return;
      script.getPossibleBreakpoints({ line: line }).forEach(function(point) {
        found.push({ script: script, offset: point.offset, line: point.lineNumber, column: point.columnNumber });
      });
    });
    if (found.length === 0) continue;
    found.sort(function(a, b) { return a.column - b.column; });
    var place = found[0];
    if (bp.column) {
      for (var i = 0; i < found.length; i++) {
        if (found[i].column >= bp.column) {
          place = found[i];
          break;
        }
      }
    }
    this.setAt(bp, place.script, place.offset, place.line, place.column);
    return true;
  }
  return false;
};

Session.prototype.setAt = function(bp, script, offset, line, column) {
  var self = this;
  var handler = {
    hit: function(frame) {
      return self.onBreakpoint(bp, frame);
    }
  };
  script.setBreakpoint(offset, handler);
  bp.locations.push({ script: script, handler: handler, line: line - 1, column: column,
                      script_id: this.sourceId(script.source) });
};

Session.prototype.clearLocations = function(bp) {
  bp.locations.forEach(function(place) {
    place.script.clearBreakpoint(place.handler);
  });
  bp.locations = [];
};

Session.prototype.onBreakpoint = function(bp, frame) {
  if (!bp.active || this.evaluating || this.paused) return undefined;
  if (bp.condition) {
    this.evaluating = true;
    var result;
    try {
      result = frame.eval(bp.condition);
    } finally {
      this.evaluating = false;
    }
    if (!result || !('return' in result) || !truthy(result.return)) return undefined;
  }
  bp.hit_count++;
  if (bp.ignoreCount > 0) {
    bp.ignoreCount--;
    return undefined;
  }
  var ids = [bp.number];
  return this.pause(frame, 'break', { breakpoints: ids });
};

function truthy(value) {
  if (value !== null && typeof value === 'object') return true;  // a Debugger.Object
  return !!value;
}

Session.prototype.findBreakpoint = function(number) {
  for (var i = 0; i < this.breakpoints.length; i++)
    if (this.breakpoints[i].number === number) return this.breakpoints[i];
  throw new Error('Breakpoint ' + number + ' not found');
};

Session.prototype.breakpointInfo = function(bp) {
  return {
    number: bp.number,
    line: bp.line,
    column: bp.column,
    groupId: null,
    hit_count: bp.hit_count,
    active: bp.active,
    condition: bp.condition,
    ignoreCount: bp.ignoreCount,
    actual_locations: bp.locations.map(locationInfo),
    type: bp.type === 'script' ? 'scriptName' : bp.type,
    script_name: bp.type === 'script' ? bp.target : undefined,
    script_id: bp.type === 'scriptId' ? bp.target : undefined,
    script_regexp: bp.type === 'scriptRegExp' ? bp.target : undefined
  };
};

function locationInfo(place) {
  return { line: place.line, column: place.column, script_id: place.script_id };
}

// Values and their handles.

Session.prototype.handleFor = function(value) {
  if (!this.handles) {
    this.handles = new Map();
    this.handleOf = new Map();
  }
  var handle = this.handleOf.get(value);
  if (handle === undefined) {
    handle = this.nextHandle++;
    this.handleOf.set(value, handle);
    this.handles.set(handle, value);
  }
  return handle;
};

// A reference to `value`, whose mirror goes to the response's refs.
Session.prototype.ref = function(value) {
  var handle = this.handleFor(value);
  if (this.refs && !this.refSeen.has(handle)) {
    this.refSeen.add(handle);
    this.refs.push(this.mirror(value, false));
  }
  var ref = { ref: handle };
  if (this.inlineRefs) {
    var m = this.mirror(value, false);
    ref.type = m.type;
    if ('value' in m) ref.value = m.value;
    if (m.className) ref.className = m.className;
    ref.text = m.text;
  }
  return ref;
};

function isObject(value) {
  return value !== null && typeof value === 'object';
}

// The protocol's description of a value: primitives whole, objects with their properties as
// references when `full`.
Session.prototype.mirror = function(value, full) {
  var m = { handle: this.handleFor(value) };
  if (value === undefined) {
    m.type = 'undefined';
    m.text = 'undefined';
  } else if (value === null) {
    m.type = 'null';
    m.text = 'null';
  } else if (typeof value === 'boolean' || typeof value === 'number') {
    m.type = typeof value;
    m.value = value;
    m.text = String(value);
  } else if (typeof value === 'string') {
    m.type = 'string';
    m.length = value.length;
    if (value.length > kMaxStringLength && !full) {
      m.value = value.slice(0, kMaxStringLength);
      m.fromIndex = 0;
      m.toIndex = kMaxStringLength;
    } else {
      m.value = value;
    }
    m.text = m.value;
  } else if (typeof value === 'symbol') {
    m.type = 'symbol';
    m.text = String(value);
  } else if (value instanceof Debugger.Source) {
    return this.scriptMirror(value, full);
  } else if (isObject(value) && value.isScope) {
    m.type = 'object';
    m.className = 'Object';
    m.text = '#<Object>';
    m.properties = value.names.map(function(name) {
      return { name: name, ref: this.handleFor(value.values[name]) };
    }, this);
    if (full) value.names.forEach(function(name) { this.ref(value.values[name]); }, this);
  } else {
    this.objectMirror(value, m, full);
  }
  return m;
};

Session.prototype.objectMirror = function(obj, m, full) {
  m.type = obj.callable ? 'function' : 'object';
  m.className = obj.class;
  if (obj.callable) {
    m.name = obj.name || '';
    m.inferredName = obj.displayName || '';
    var script = obj.script;
    if (script) {
      m.scriptId = this.sourceId(script.source);
      m.line = script.startLine - 1;
      m.resolved = true;
      if (full) m.source = script.source.text.slice(script.sourceStart, script.sourceStart + script.sourceLength);
    }
    m.text = 'function ' + m.name + '() { [code] }';
  } else if (obj.class === 'Array') {
    var length = this.property(obj, 'length');
    m.text = '#<Array>';
    m.length = typeof length === 'number' ? length : 0;
  } else if (obj.class === 'Error' || obj.errorMessageName !== undefined) {
    var message = this.property(obj, 'message');
    var name = this.property(obj, 'name');
    m.text = (typeof name === 'string' ? name : 'Error') +
             (typeof message === 'string' && message ? ': ' + message : '');
  } else {
    m.text = '#<' + (obj.class || 'Object') + '>';
  }
  if (!full) return;
  if (obj.proto) m.protoObject = this.ref(obj.proto);
  var ctor = this.property(obj, 'constructor');
  if (isObject(ctor)) m.constructorFunction = this.ref(ctor);
  var names;
  try {
    names = obj.getOwnPropertyNames();
  } catch (e) {
    names = [];
  }
  m.properties = [];
  names.forEach(function(name) {
    var desc;
    try {
      desc = obj.getOwnPropertyDescriptor(name);
    } catch (e) {
      return;
    }
    if (!desc) return;
    if ('value' in desc) {
      var ref = this.ref(desc.value);
      m.properties.push({ name: name, propertyType: 0, ref: ref.ref });
    } else {
      m.properties.push({ name: name, propertyType: 3, ref: this.ref(undefined).ref });
    }
  }, this);
};

// An own or inherited data property, without running getters.
Session.prototype.property = function(obj, name) {
  for (var o = obj; o; o = o.proto) {
    var desc;
    try {
      desc = o.getOwnPropertyDescriptor(name);
    } catch (e) {
      return undefined;
    }
    if (desc) return desc.value;
  }
  return undefined;
};

// Frames.

Session.prototype.frames = function() {
  var list = [];
  for (var f = this.paused.frame; f; f = f.older)
    if (f.script) list.push(f);
  return list;
};

Session.prototype.frameAt = function(index) {
  if (!this.paused) throw new Error('No frames');
  var frames = this.frames();
  if (index === undefined) return frames[0];
  if (typeof index !== 'number' || index < 0 || index >= frames.length || index !== Math.floor(index))
    throw new Error('Invalid frame number');
  return frames[index];
};

Session.prototype.frameName = function(frame) {
  if (frame.type !== 'call' || !frame.callee) return '';
  return frame.callee.name || frame.callee.displayName || '';
};

Session.prototype.frameText = function(frame, index) {
  var where = this.location(frame);
  var name = this.frameName(frame) || '[anonymous]';
  return '#' + (index < 10 ? '0' : '') + index + ' ' + name + '() ' + (frame.script.source.url || '') +
         ' line ' + (where.line + 1) + ' column ' + (where.column + 1);
};

// The scopes of a frame, innermost first.
Session.prototype.scopesOf = function(frame) {
  var list = [];
  var seenFunction = false;
  for (var env = frame.environment; env; env = env.parent) {
    var type;
    if (env.type === 'with') type = ScopeType.With;
    else if (env.type === 'object') type = ScopeType.Global;
    else if (env.scopeKind === 'catch') type = ScopeType.Catch;
    else if (env.calleeScript || env.callee) {
      type = seenFunction ? ScopeType.Closure : ScopeType.Local;
      seenFunction = true;
    } else if (!env.parent || env.parent.type === 'object') type = ScopeType.Script;
    else type = seenFunction ? ScopeType.Closure : ScopeType.Block;
    list.push({ type: type, env: env });
  }
  return list;
};

Session.prototype.scopeObject = function(env) {
  var names = [], values = {};
  var all;
  try {
    all = env.names();
  } catch (e) {
    all = [];
  }
  if (env.type === 'object') all = all.slice(0, 0);  // the global's properties are not listed
  all.forEach(function(name) {
    var value;
    try {
      value = env.getVariable(name);
    } catch (e) {
      return;
    }
    // What the engine did not keep is not listed.
    if (isObject(value) && (value.optimizedOut || value.missingArguments)) return;
    if (isObject(value) && value.uninitialized) value = undefined;
    names.push(name);
    values[name] = value;
  });
  return { isScope: true, names: names, values: values };
};

Session.prototype.scopeInfo = function(frameIndex, scopes, index) {
  var scope = scopes[index];
  var object = scope.type === ScopeType.Global ? this.global : this.scopeObject(scope.env);
  return { type: scope.type, index: index, frameIndex: frameIndex, object: this.ref(object) };
};

Session.prototype.frameInfo = function(frame, index) {
  var where = this.location(frame);
  var self = this;
  var args = [], locals = [];
  var local = frame.environment;
  var argNames = frame.type === 'call' && frame.callee && frame.callee.parameterNames || [];
  argNames.forEach(function(name, i) {
    var value = frame.arguments && i < frame.arguments.length ? frame.arguments[i] : undefined;
    if (name) args.push({ name: name, value: self.ref(value) });
  });
  if (local && local.type === 'declarative') {
    var scope = this.scopeObject(local);
    scope.names.forEach(function(name) {
      if (argNames.indexOf(name) === -1)
        locals.push({ name: name, value: self.ref(scope.values[name]) });
    });
  }
  var scopes = this.scopesOf(frame);
  return {
    type: 'frame',
    index: index,
    receiver: this.ref(frame.this),
    func: this.ref(frame.type === 'call' ? frame.callee : undefined),
    script: { ref: this.handleFor(frame.script.source) },
    constructCall: !!frame.constructing,
    atReturn: false,
    debuggerFrame: false,
    arguments: args,
    locals: locals,
    position: frame.offset,
    line: where.line,
    column: where.column,
    sourceLineText: where.text,
    scopes: scopes.map(function(s, i) { return { type: s.type, index: i }; }),
    text: this.frameText(frame, index)
  };
};

Session.prototype.addScriptRef = function(frame) {
  this.ref(frame.script.source);
};

// Evaluation. Values from a client's handles become the program's values again.

Session.prototype.completion = function(result) {
  if (result === null) throw new Error('Evaluation was terminated');
  if ('throw' in result) {
    var e = result.throw;
    var text = isObject(e) ? this.mirror(e, false).text : String(e);
    throw new Error(text);
  }
  return result.return;
};

Session.prototype.bindings = function(additional) {
  var bindings = {};
  (additional || []).forEach(function(entry) {
    if (!entry || typeof entry.name !== 'string') throw new Error('Invalid additional_context');
    if (!this.handles || !this.handles.has(entry.handle))
      throw new Error('Object #' + entry.handle + '# not found');
    bindings[entry.name] = this.handles.get(entry.handle);
  }, this);
  return bindings;
};

Session.prototype.evaluate = function(args) {
  if (typeof args.expression !== 'string') throw new Error('Expression argument must be a string');
  var disable = args.disable_break === undefined ? true : !!args.disable_break;
  var bindings = this.bindings(args.additional_context);
  var hasBindings = Object.keys(bindings).length > 0;
  var frame = args.global || !this.paused ? null : this.frameAt(args.frame);
  var saved = this.evaluating;
  this.evaluating = disable;
  var result;
  try {
    if (frame)
      result = hasBindings ? frame.evalWithBindings(args.expression, bindings) : frame.eval(args.expression);
    else
      result = hasBindings ? this.global.executeInGlobalWithBindings(args.expression, bindings) :
                             this.global.executeInGlobal(args.expression);
  } finally {
    this.evaluating = saved;
  }
  return this.completion(result);
};

// The commands. Each returns the body of its response or throws the message of a failure.

var commands = {};

commands.continue = function(args) {
  if (!this.paused) return undefined;
  if (args.stepaction !== undefined) this.startStep(args.stepaction, args.stepcount);
  this.resume();
  return undefined;
};

commands.suspend = function() {
  this.suspend();
  return undefined;
};

commands.setbreakpoint = function(args) {
  var type = args.type;
  if (['script', 'scriptId', 'scriptRegExp', 'function'].indexOf(type) === -1)
    throw new Error('Illegal type "' + type + '"');
  if (type === 'scriptId' ? typeof args.target !== 'number' : typeof args.target !== 'string')
    throw new Error('Missing or invalid target');
  if (args.line !== undefined && (typeof args.line !== 'number' || args.line < 0))
    throw new Error('Invalid line');
  if (args.condition !== undefined && args.condition !== null && typeof args.condition !== 'string')
    throw new Error('Invalid condition');
  if (args.ignoreCount !== undefined && (typeof args.ignoreCount !== 'number' || args.ignoreCount < 0))
    throw new Error('Invalid ignoreCount');
  var bp = {
    number: this.nextBreakpoint,
    type: type,
    target: args.target,
    line: Math.floor(args.line || 0),
    column: Math.floor(args.column || 0),
    condition: args.condition || null,
    ignoreCount: Math.floor(args.ignoreCount || 0),
    active: args.enabled === undefined ? true : !!args.enabled,
    hit_count: 0,
    locations: []
  };
  if (type === 'function') {
    var fn = this.evaluate({ expression: args.target, global: !this.paused, disable_break: true });
    if (!isObject(fn) || !fn.callable || !fn.script) throw new Error('"' + args.target + '" is not a function');
    var points = fn.script.getPossibleBreakpoints();
    if (points.length === 0) throw new Error('"' + args.target + '" has no code to stop at');
    bp.line = points[0].lineNumber - 1;
    bp.column = points[0].columnNumber;
    this.setAt(bp, fn.script, points[0].offset, points[0].lineNumber, points[0].columnNumber);
  } else {
    var self = this;
    this.sources().forEach(function(source) {
      if (!self.matches(bp, source)) return;
      self.placeInScripts(bp, self.dbg.findScripts({ source: source }));
    });
  }
  this.nextBreakpoint++;
  this.breakpoints.push(bp);
  var body = {
    type: type === 'script' ? 'scriptName' : type,
    breakpoint: bp.number,
    line: bp.line,
    column: bp.column,
    actual_locations: bp.locations.map(locationInfo)
  };
  if (type === 'script') body.script_name = bp.target;
  return body;
};

commands.changebreakpoint = function(args) {
  var bp = this.findBreakpoint(args.breakpoint);
  if (args.enabled !== undefined) bp.active = !!args.enabled;
  if (args.condition !== undefined) bp.condition = args.condition || null;
  if (args.ignoreCount !== undefined) {
    if (typeof args.ignoreCount !== 'number' || args.ignoreCount < 0) throw new Error('Invalid ignoreCount');
    bp.ignoreCount = Math.floor(args.ignoreCount);
  }
  return undefined;
};

commands.clearbreakpoint = function(args) {
  var bp = this.findBreakpoint(args.breakpoint);
  this.clearLocations(bp);
  this.breakpoints.splice(this.breakpoints.indexOf(bp), 1);
  return { breakpoint: bp.number };
};

commands.listbreakpoints = function() {
  return {
    breakpoints: this.breakpoints.map(this.breakpointInfo, this),
    breakOnExceptions: this.breakOnExceptions,
    breakOnUncaughtExceptions: this.breakOnUncaught
  };
};

commands.setexceptionbreak = function(args) {
  var enabled = args.enabled === undefined ? true : !!args.enabled;
  if (args.type === 'all') this.breakOnExceptions = enabled;
  else if (args.type === 'uncaught') this.breakOnUncaught = enabled;
  else throw new Error('Invalid type "' + args.type + '"');
  this.setExceptionHook();
  return { type: args.type, enabled: enabled };
};

commands.backtrace = function(args) {
  if (!this.paused) return { totalFrames: 0 };
  this.inlineRefs = !!args.inlineRefs;
  var frames = this.frames();
  var from = args.fromFrame === undefined ? 0 : args.fromFrame | 0;
  var to = args.toFrame === undefined ? 10 : args.toFrame | 0;
  if (from < 0 || to < from) throw new Error('Invalid frame range');
  var list = frames.slice(from, to);
  if (args.bottom) {
    list = frames.slice(Math.max(frames.length - to, 0), frames.length - from).reverse();
  }
  var self = this;
  var out = list.map(function(frame) {
    self.addScriptRef(frame);
    return self.frameInfo(frame, frames.indexOf(frame));
  });
  if (out.length === 0) return { totalFrames: frames.length };
  return { fromFrame: from, toFrame: from + out.length, totalFrames: frames.length, frames: out };
};

commands.frame = function(args) {
  var index = args.number === undefined ? 0 : args.number;
  var frame = this.frameAt(index);
  this.addScriptRef(frame);
  return this.frameInfo(frame, index);
};

commands.scopes = function(args) {
  var index = args.frameNumber === undefined ? 0 : args.frameNumber;
  var scopes = this.scopesOf(this.frameAt(index));
  var self = this;
  return {
    fromScope: 0,
    toScope: scopes.length,
    totalScopes: scopes.length,
    scopes: scopes.map(function(s, i) { return self.scopeInfo(index, scopes, i); })
  };
};

commands.scope = function(args) {
  var index = args.frameNumber === undefined ? 0 : args.frameNumber;
  var scopes = this.scopesOf(this.frameAt(index));
  var number = args.number === undefined ? 0 : args.number;
  if (typeof number !== 'number' || number < 0 || number >= scopes.length)
    throw new Error('Invalid scope number');
  return this.scopeInfo(index, scopes, number);
};

commands.evaluate = function(args) {
  this.inlineRefs = !!args.inlineRefs;
  var value = this.evaluate(args);
  return this.mirror(value, true);
};

commands.lookup = function(args) {
  if (!Array.isArray(args.handles)) throw new Error('Handles argument must be an array');
  this.inlineRefs = !!args.inlineRefs;
  var body = {};
  var self = this;
  args.handles.forEach(function(handle) {
    if (self.handles && self.handles.has(handle)) {
      var value = self.handles.get(handle);
      body[handle] = value instanceof Debugger.Source ? self.scriptMirror(value, !!args.includeSource) :
                                                        self.mirror(value, true);
    } else {
      throw new Error('Object #' + handle + '# not found');
    }
  });
  return body;
};

commands.scripts = function(args) {
  var includeSource = !!args.includeSource;
  var ids = Array.isArray(args.ids) ? args.ids : null;
  var filter = args.filter;
  var self = this;
  return this.sources().filter(function(source) {
    if (ids && ids.indexOf(self.sourceId(source)) === -1) return false;
    if (typeof filter === 'number') return self.sourceId(source) === filter;
    if (typeof filter === 'string') return (source.url || '').indexOf(filter) !== -1;
    return true;
  }).map(function(source) {
    return self.scriptMirror(source, includeSource);
  });
};

commands.source = function(args) {
  var frame = this.frameAt(args.frame);
  var text = frame.script.source.text || '';
  var lines = text.split('\n');
  var from = args.fromLine === undefined ? 0 : Math.max(0, args.fromLine | 0);
  var to = args.toLine === undefined ? lines.length : Math.min(lines.length, args.toLine | 0);
  if (to < from) to = from;
  var fromPosition = lines.slice(0, from).join('\n').length + (from > 0 ? 1 : 0);
  var slice = lines.slice(from, to).join('\n');
  return {
    source: slice,
    fromLine: from,
    toLine: to,
    fromPosition: fromPosition,
    toPosition: fromPosition + slice.length,
    totalLines: lines.length
  };
};

commands.version = function() {
  var process = this.debuggee.process;
  return { V8Version: process && process.versions ? String(process.versions.v8) : '' };
};

// The client is gone: the program runs on as if no debugger had stopped it.
commands.disconnect = function() {
  this.breakpoints.forEach(function(bp) {
    this.clearLocations(bp);
  }, this);
  this.breakpoints = [];
  this.breakOnExceptions = false;
  this.breakOnUncaught = false;
  this.setExceptionHook();
  this.clearStepping();
  // Nor does a program wait any longer for a client to stop it before its first line.
  this.dbg.onEnterFrame = undefined;
  this.resume();
  return undefined;
};
