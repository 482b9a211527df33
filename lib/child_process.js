'use strict';

// Child processes: spawn, exec and execFile and their synchronous forms, fork with its
// message channel, and the passing of handles over that channel.

var StringDecoder = require('string_decoder').StringDecoder;
var EventEmitter = require('events').EventEmitter;
var util = require('util');

var Process = process.binding('process_wrap').Process;
var WriteWrap = process.binding('stream_wrap').WriteWrap;
var spawn_sync = process.binding('spawn_sync');
var constants = process.binding('constants');
var uv = process.binding('uv');

var errnoException = util._errnoException;

// The handle classes and the modules over them, loaded with the first asynchronous child or
// the first stdio entry or message that may involve a handle.
var net = null, dgram = null;
var Pipe, TTY, TCP, UDP;

function loadHandleBindings() {
  if (net) return;
  Pipe = process.binding('pipe_wrap').Pipe;
  TTY = process.binding('tty_wrap').TTY;
  TCP = process.binding('tcp_wrap').TCP;
  UDP = process.binding('udp_wrap').UDP;
  net = require('net');
  dgram = require('dgram');
}

function nop() {}

function createPipe(ipc) {
  loadHandleBindings();
  return new Pipe(ipc === true);
}

function createSocket(pipe, readable) {
  var s = new net.Socket({ handle: pipe });
  if (readable) {
    s.writable = false;
    s.readable = true;
  } else {
    s.writable = true;
    s.readable = false;
  }
  return s;
}

function lookupSignal(name) {
  if (typeof name === 'string' && name.slice(0, 3) === 'SIG' &&
      Object.prototype.hasOwnProperty.call(constants, name))
    return constants[name];
  throw new Error('Unknown signal: ' + name);
}


// Raw handles travel as they are.
function sendNative(message, handle) {
  return handle;
}

function gotNative(message, handle, emit) {
  emit(handle);
}

// How each kind of handle travels over a channel: `send` gives the native handle to
// transmit, `got` turns a received one into what the receiver gets.
var handleConversion = {
  'net.Native': {
    simultaneousAccepts: true,
    send: sendNative,
    got: gotNative
  },

  'net.Server': {
    simultaneousAccepts: true,

    send: function(message, server) {
      return server._handle;
    },

    got: function(message, handle, emit) {
      var server = new net.Server();
      server.listen(handle, function() {
        emit(server);
      });
    }
  },

  'net.Socket': {
    send: function(message, socket) {
      if (!socket._handle)
        return;

      // A server's socket is counted by the receiver from now on.
      if (socket.server) {
        message.key = socket.server._connectionKey;

        var firstTime = !this._channel.sockets.send[message.key];
        var socketList = getSocketList('send', this, message.key);

        if (firstTime) socket.server._setupSlave(socketList);

        socket.server._connections--;
      }

      var handle = socket._handle;
      handle.onread = nop;
      socket._handle = null;

      return handle;
    },

    postSend: function(handle) {
      if (handle) handle.close();
    },

    got: function(message, handle, emit) {
      var socket = new net.Socket({ handle: handle });
      socket.readable = socket.writable = true;

      if (message.key) {
        var socketList = getSocketList('got', this, message.key);
        socketList.add({ socket: socket });
      }

      emit(socket);
    }
  },

  'dgram.Native': {
    simultaneousAccepts: false,
    send: sendNative,
    got: gotNative
  },

  'dgram.Socket': {
    simultaneousAccepts: false,

    send: function(message, socket) {
      message.dgramType = socket.type;
      return socket._handle;
    },

    got: function(message, handle, emit) {
      var socket = new dgram.Socket(message.dgramType);
      socket.bind(handle, function() {
        emit(socket);
      });
    }
  }
};

// The conversion name of a handle that can be sent, or null.
function handleType(handle) {
  loadHandleBindings();
  if (handle instanceof net.Socket) return 'net.Socket';
  if (handle instanceof net.Server) return 'net.Server';
  if (handle instanceof TCP || handle instanceof Pipe) return 'net.Native';
  if (handle instanceof dgram.Socket) return 'dgram.Socket';
  if (handle instanceof UDP) return 'dgram.Native';
  return null;
}


// The sender's view of the sockets of one server key that the peer received.
function SocketListSend(slave, key) {
  EventEmitter.call(this);

  this.key = key;
  this.slave = slave;
}
util.inherits(SocketListSend, EventEmitter);

SocketListSend.prototype._request = function(msg, cmd, callback) {
  var self = this;

  if (!this.slave.connected) return onclose();
  this.slave.send(msg);

  function onclose() {
    self.slave.removeListener('internalMessage', onreply);
    callback(new Error('Slave closed before reply'));
  }

  function onreply(msg) {
    if (!(msg.cmd === cmd && msg.key === self.key)) return;
    self.slave.removeListener('disconnect', onclose);
    self.slave.removeListener('internalMessage', onreply);

    callback(null, msg);
  }

  this.slave.once('disconnect', onclose);
  this.slave.on('internalMessage', onreply);
};

SocketListSend.prototype.close = function close(callback) {
  this._request({
    cmd: 'KESH_SOCKET_NOTIFY_CLOSE',
    key: this.key
  }, 'KESH_SOCKET_ALL_CLOSED', callback);
};

SocketListSend.prototype.getConnections = function getConnections(callback) {
  this._request({
    cmd: 'KESH_SOCKET_GET_COUNT',
    key: this.key
  }, 'KESH_SOCKET_COUNT', function(err, msg) {
    if (err) return callback(err);
    callback(null, msg.count);
  });
};


// The receiver's count of the open sockets it got for one server key.
function SocketListReceive(slave, key) {
  EventEmitter.call(this);

  var self = this;

  this.connections = 0;
  this.key = key;
  this.slave = slave;

  function onempty() {
    if (!self.slave.connected) return;

    self.slave.send({
      cmd: 'KESH_SOCKET_ALL_CLOSED',
      key: self.key
    });
  }

  this.slave.on('internalMessage', function(msg) {
    if (msg.key !== self.key) return;

    if (msg.cmd === 'KESH_SOCKET_NOTIFY_CLOSE') {
      if (self.connections === 0) return onempty();
      self.once('empty', onempty);
    } else if (msg.cmd === 'KESH_SOCKET_GET_COUNT') {
      if (!self.slave.connected) return;
      self.slave.send({
        cmd: 'KESH_SOCKET_COUNT',
        key: self.key,
        count: self.connections
      });
    }
  });
}
util.inherits(SocketListReceive, EventEmitter);

SocketListReceive.prototype.add = function(obj) {
  var self = this;

  this.connections++;

  obj.socket.once('close', function() {
    self.connections--;

    if (self.connections === 0) self.emit('empty');
  });
};

function getSocketList(type, slave, key) {
  var sockets = slave._channel.sockets[type];
  var socketList = sockets[key];
  if (!socketList) {
    var Construct = type === 'send' ? SocketListSend : SocketListReceive;
    socketList = sockets[key] = new Construct(slave, key);
  }
  return socketList;
}


function isInternal(message) {
  return message !== null && typeof message === 'object' &&
         typeof message.cmd === 'string' && message.cmd.length > 5 &&
         message.cmd.slice(0, 5) === 'KESH_';
}

function handleMessage(target, message, handle) {
  target.emit(isInternal(message) ? 'internalMessage' : 'message', message, handle);
}

// Stop sending while the peer is more than two reads behind.
var kChannelHighWater = 65536 * 2;

// `syncWrites`: every message is written out before send returns, so that none is lost when
// the process ends right after; reading stays non-blocking.
function setupChannel(target, channel, syncWrites) {
  target._channel = channel;
  target._handleQueue = null;

  var decoder = new StringDecoder('utf8');
  var jsonBuffer = '';
  channel.buffering = false;
  channel.sockets = { got: {}, send: {} };

  // Under a burst, messages sent while earlier writes wait in the channel's queue are held
  // and go out together when it drains: one write request instead of one per message.
  var held = '';
  var heldReported = false;  // a write failure of the held text is reported
  var heldCallbacks = [];    // send callbacks of the held messages
  var closed = false;
  var closeWhenDrained = false;

  // Calls each send callback with the write's outcome (null or an error).
  function settle(callbacks, err) {
    for (var i = 0; i < callbacks.length; i++) callbacks[i](err);
  }

  function writeText(text, handle, obj, swallowErrors, callbacks) {
    var req = new WriteWrap();
    req.oncomplete = function(status) {
      if (obj && obj.postSend) obj.postSend(handle);
      if (callbacks.length)
        settle(callbacks, status < 0 ? errnoException(status, 'write') : null);
      afterWrite();
    };
    var err = syncWrites ? channel.setBlocking(true) : 0;
    if (!err) err = channel.writeUtf8String(req, text, handle);
    // A blocking descriptor would also block reads: a read that fills its buffer would wait
    // in the kernel for more, with the loop stopped.
    if (syncWrites) channel.setBlocking(false);

    if (!err && !req.async && callbacks.length) {
      // Written at once: no completion will come.
      process.nextTick(function() { settle(callbacks, null); });
    }
    if (err) {
      if (obj && obj.postSend) obj.postSend(handle);
      var error = errnoException(err, 'write');
      if (callbacks.length) {
        process.nextTick(function() { settle(callbacks, error); });
      } else if (!swallowErrors) {
        target.emit('error', error);
      }
    }
    return err;
  }

  function flushHeld() {
    if (held === '') return;
    var text = held;
    var swallowErrors = !heldReported;
    var callbacks = heldCallbacks;
    held = '';
    heldReported = false;
    heldCallbacks = [];
    writeText(text, null, null, swallowErrors, callbacks);
  }

  function afterWrite() {
    if (closed || channel.writeQueueSize !== 0) return;
    flushHeld();
    if (closeWhenDrained && channel.writeQueueSize === 0) closeChannel();
  }

  // Once, whichever end ends the channel; a child's 'close' waits for it.
  function closeChannel() {
    if (closed) return;
    closed = true;
    held = '';
    if (heldCallbacks.length) {
      var dropped = heldCallbacks;
      heldCallbacks = [];
      process.nextTick(function() { settle(dropped, new Error('channel closed')); });
    }
    channel.onread = nop;
    channel.close();
    if (target instanceof ChildProcess) maybeClose(target);
  }

  channel.onread = function(nread, pool, recvHandle) {
    if (pool) {
      jsonBuffer += decoder.write(pool);

      var messages = [];
      var i, start = 0;
      while ((i = jsonBuffer.indexOf('\n', start)) >= 0) {
        messages.push(JSON.parse(jsonBuffer.slice(start, i)));
        start = i + 1;
      }
      jsonBuffer = jsonBuffer.slice(start);
      // Set before delivery: a disconnect from a listener waits only for a partial line.
      this.buffering = jsonBuffer.length !== 0;

      for (i = 0; i < messages.length; i++) {
        var message = messages[i];
        // A handle travels with the one message that announces it.
        if (message !== null && message.cmd === 'KESH_HANDLE')
          handleMessage(target, message, recvHandle);
        else
          handleMessage(target, message, undefined);
      }
    } else {
      this.buffering = false;
      if (target.connected)
        target.disconnect();
      else if (target._channel)
        target._disconnect();  // a disconnect waiting for acknowledgements: none will come
      closeChannel();
    }
  };

  target.on('internalMessage', function(message, handle) {
    if (message.cmd === 'KESH_HANDLE_ACK') {
      var queue = target._handleQueue;
      target._handleQueue = null;
      if (queue) {
        queue.forEach(function(args) {
          target._send(args.message, args.handle, false, args.callback);
        });
      }

      if (!target.connected && target._channel && !target._handleQueue)
        target._disconnect();
      return;
    }

    if (message.cmd !== 'KESH_HANDLE') return;

    // Not being able to acknowledge (the peer is gone) is nobody's error.
    target._send({ cmd: 'KESH_HANDLE_ACK' }, null, true);

    var obj = handleConversion[message.type];
    if (!obj) {
      if (handle) handle.close();
      return;
    }

    loadHandleBindings();
    if (obj.simultaneousAccepts) net._setSimultaneousAccepts(handle);

    obj.got.call(this, message, handle, function(handle) {
      handleMessage(target, message.msg, handle);
    });
  });

  // send(message, [handle], [callback]): the callback runs once the message is written, with
  // null or the error; without one, errors are emitted as 'error'.
  target.send = function(message, handle, callback) {
    if (typeof handle === 'function') {
      callback = handle;
      handle = undefined;
    }
    if (callback !== undefined && typeof callback !== 'function')
      throw new TypeError('callback must be a function');
    if (!this.connected) {
      var error = new Error('channel closed');
      if (callback)
        process.nextTick(function() { callback(error); });
      else
        this.emit('error', error);
      return false;
    }
    return this._send(message, handle, false, callback);
  };

  target._send = function(message, handle, swallowErrors, callback) {
    if (message === undefined)
      throw new TypeError('message cannot be undefined');

    var obj = null;
    if (handle) {
      var type = handleType(handle);
      if (type === null)
        throw new TypeError("This handle type can't be sent");

      // One handle at a time: the next waits for the receiver's acknowledgement.
      if (this._handleQueue) {
        this._handleQueue.push({ message: message, handle: handle, callback: callback });
        return channel.writeQueueSize + held.length < kChannelHighWater;
      }

      message = { cmd: 'KESH_HANDLE', type: type, msg: message };
      obj = handleConversion[type];
      handle = obj.send.call(target, message, handle);

      // Nothing left to send (a socket already detached): the bare message goes.
      if (!handle) message = message.msg;

      if (obj.simultaneousAccepts) net._setSimultaneousAccepts(handle);
    } else if (this._handleQueue && !(message && message.cmd === 'KESH_HANDLE_ACK')) {
      // Keeps messages behind a handle that waits for its acknowledgement.
      this._handleQueue.push({ message: message, handle: null, callback: callback });
      return channel.writeQueueSize + held.length < kChannelHighWater;
    }

    var text = JSON.stringify(message) + '\n';
    if (!handle && !closed && channel.writeQueueSize > 0) {
      held += text;
      if (!swallowErrors) heldReported = true;
      if (callback) heldCallbacks.push(callback);
    } else {
      flushHeld();  // what was held goes before a handle
      var err = writeText(text, handle, obj, swallowErrors, callback ? [callback] : []);
      if (!err && handle && !this._handleQueue) this._handleQueue = [];
    }

    return channel.writeQueueSize + held.length < kChannelHighWater;
  };

  target.connected = true;

  target.disconnect = function() {
    if (!this.connected) {
      this.emit('error', new Error('IPC channel is already disconnected'));
      return;
    }

    this.connected = false;

    // Queued messages go first.
    if (this._handleQueue) return;

    this._disconnect();
  };

  target._disconnect = function() {
    this._channel = null;

    var fired = false;
    function finish() {
      if (fired) return;
      fired = true;

      // What was sent still goes out; then the channel closes.
      flushHeld();
      if (closed || channel.writeQueueSize === 0) {
        closeChannel();
      } else {
        channel.readStop();
        closeWhenDrained = true;
      }
      target.emit('disconnect');
    }

    // A message being read is delivered first.
    if (channel.buffering) {
      this.once('message', finish);
      this.once('internalMessage', finish);
      return;
    }

    process.nextTick(finish);
  };

  channel.readStart();
}


// Translates a stdio option into the entries the process bindings take.
function _validateStdio(stdio, sync) {
  var ipc, ipcFd;

  if (typeof stdio === 'string') {
    switch (stdio) {
      case 'ignore': stdio = ['ignore', 'ignore', 'ignore']; break;
      case 'pipe': stdio = ['pipe', 'pipe', 'pipe']; break;
      case 'inherit': stdio = [0, 1, 2]; break;
      default: throw new TypeError('Incorrect value of stdio option: ' + stdio);
    }
  } else if (!Array.isArray(stdio)) {
    throw new TypeError('Incorrect value of stdio option: ' + util.inspect(stdio));
  } else {
    stdio = stdio.slice(0);
  }

  while (stdio.length < 3) stdio.push(undefined);

  var acc = [];

  function cleanup() {
    acc.forEach(function(entry) {
      if (entry.type === 'pipe' && entry.handle) entry.handle.close();
    });
  }

  for (var i = 0; i < stdio.length; i++) {
    var entry = stdio[i];

    if (entry === null || entry === undefined)
      entry = i < 3 ? 'pipe' : 'ignore';

    if (entry === 'ignore') {
      acc.push({ type: 'ignore' });
    } else if (entry === 'pipe' || typeof entry === 'number' && entry < 0) {
      var pipe = { type: 'pipe', readable: i === 0, writable: i !== 0 };
      if (!sync) pipe.handle = createPipe();
      acc.push(pipe);
    } else if (entry === 'ipc') {
      if (sync || ipc !== undefined) {
        cleanup();
        if (sync)
          throw new Error('You cannot use IPC with synchronous forks');
        throw new Error('Child process can have only one IPC pipe');
      }
      ipc = createPipe(true);
      ipcFd = i;
      acc.push({ type: 'pipe', handle: ipc, ipc: true });
    } else if (entry === 'inherit') {
      acc.push({ type: 'inherit', fd: i });
    } else if (typeof entry === 'number') {
      acc.push({ type: 'fd', fd: entry });
    } else if (entry !== null && typeof entry === 'object' && typeof entry.fd === 'number') {
      acc.push({ type: 'fd', fd: entry.fd });
    } else if (util.isBuffer(entry) || typeof entry === 'string') {
      if (!sync) {
        cleanup();
        throw new TypeError('Asynchronous forks do not support Buffer input: ' +
                            util.inspect(entry));
      }
      // Synchronously, the bytes are what the child reads on that descriptor.
      acc.push({ type: 'pipe', readable: true, writable: false, input: entry });
    } else {
      var handle = stdioHandle(entry);
      if (!handle) {
        cleanup();
        throw new TypeError('Incorrect value for stdio stream: ' + util.inspect(entry));
      }
      acc.push({ type: 'wrap', wrapType: getHandleWrapType(handle), handle: handle });
    }
  }

  return { stdio: acc, ipc: ipc, ipcFd: ipcFd };
}

function getHandleWrapType(handle) {
  if (!handle || typeof handle !== 'object') return false;
  loadHandleBindings();
  if (handle instanceof Pipe) return 'pipe';
  if (handle instanceof TTY) return 'tty';
  if (handle instanceof TCP) return 'tcp';
  if (handle instanceof UDP) return 'udp';
  return false;
}

// The handle a stdio entry stands for: a handle, or a stream that has one.
function stdioHandle(entry) {
  if (getHandleWrapType(entry)) return entry;
  if (entry && getHandleWrapType(entry.handle)) return entry.handle;
  if (entry && getHandleWrapType(entry._handle)) return entry._handle;
  return null;
}


function ChildProcess() {
  EventEmitter.call(this);

  loadHandleBindings();

  var self = this;

  this._closesNeeded = 1;
  this._closesGot = 0;
  this.connected = false;

  this.signalCode = null;
  this.exitCode = null;
  this.killed = false;
  this.spawnfile = null;

  this._handle = new Process();
  this._handle.owner = this;

  this._handle.onexit = function(exitCode, signalCode) {
    var err;
    if (exitCode < 0) {
      var syscall = self.spawnfile ? 'spawn ' + self.spawnfile : 'spawn';
      err = errnoException(exitCode, syscall);
    }

    if (signalCode)
      self.signalCode = signalCode;
    else
      self.exitCode = exitCode;

    if (self.stdin) self.stdin.destroy();

    self._handle.close();
    self._handle = null;

    if (exitCode < 0) {
      if (self.spawnfile) err.path = self.spawnfile;
      self.emit('error', err);
    } else {
      self.emit('exit', self.exitCode, self.signalCode);
    }

    // Output nobody reads must still reach its end, or 'close' never comes.
    process.nextTick(function() {
      flushStdio(self);
    });

    maybeClose(self);
  };
}
util.inherits(ChildProcess, EventEmitter);

function flushStdio(subprocess) {
  if (!subprocess.stdio) return;
  subprocess.stdio.forEach(function(stream) {
    if (!stream || !stream.readable || stream._consuming || stream._readableState.flowing)
      return;
    stream.resume();
  });
}

function maybeClose(subprocess) {
  subprocess._closesGot++;

  if (subprocess._closesGot === subprocess._closesNeeded)
    subprocess.emit('close', subprocess.exitCode, subprocess.signalCode);
}

function closeStdioHandles(stdio) {
  stdio.forEach(function(entry) {
    if (entry.type === 'pipe' && entry.handle) entry.handle.close();
  });
}

ChildProcess.prototype.spawn = function(options) {
  var self = this;

  var validated = _validateStdio(options.stdio || 'pipe', false);
  var stdio = options.stdio = validated.stdio;
  var ipc = validated.ipc;

  if (ipc !== undefined) {
    options.envPairs = options.envPairs || [];
    options.envPairs.push('KESH_CHANNEL_FD=' + validated.ipcFd);
  }

  this.spawnfile = options.file;

  var err;
  try {
    err = this._handle.spawn(options);
  } catch (e) {
    closeStdioHandles(stdio);  // options of the wrong type
    throw e;
  }

  if (err === uv.UV_EAGAIN || err === uv.UV_EMFILE || err === uv.UV_ENFILE ||
      err === uv.UV_ENOENT) {
    // Reported as 'error', after the caller had the chance to listen.
    process.nextTick(function() {
      self._handle.onexit(err);
    });
    // Without descriptors the stdio could not be set up anyway.
    if (err !== uv.UV_ENOENT) {
      closeStdioHandles(stdio);
      return err;
    }
  } else if (err) {
    closeStdioHandles(stdio);
    this._handle.close();
    this._handle = null;
    throw errnoException(err, 'spawn');
  }

  var spawned = err === 0;
  this.pid = this._handle.pid;

  for (var i = 0; i < stdio.length; i++) {
    var stream = stdio[i];
    if (stream.type === 'ignore' || stream.type === 'wrap') continue;

    if (stream.ipc) {
      if (spawned) this._closesNeeded++;
      continue;
    }

    if (stream.handle) {
      // Descriptor 0 is the one the parent writes to.
      stream.socket = createSocket(spawned ? stream.handle : null, i > 0);
      if (!spawned) {
        stream.handle.close();
      } else if (i > 0) {
        this._closesNeeded++;
        stream.socket.on('close', function() {
          maybeClose(self);
        });
      }
    }
  }

  this.stdin = stdio.length >= 1 && stdio[0].socket !== undefined ? stdio[0].socket : null;
  this.stdout = stdio.length >= 2 && stdio[1].socket !== undefined ? stdio[1].socket : null;
  this.stderr = stdio.length >= 3 && stdio[2].socket !== undefined ? stdio[2].socket : null;

  this.stdio = stdio.map(function(entry) {
    return entry.socket === undefined ? null : entry.socket;
  });

  if (ipc !== undefined) {
    if (spawned)
      setupChannel(this, ipc);
    else
      ipc.close();
  }

  return err;
};

ChildProcess.prototype.kill = function(sig) {
  var signal;
  if (sig === 0)
    signal = 0;
  else if (!sig)
    signal = constants.SIGTERM;
  else
    signal = lookupSignal(sig);

  if (this._handle) {
    var err = this._handle.kill(signal);
    if (err === 0) {
      this.killed = true;
      return true;
    }
    if (err === uv.UV_ESRCH) {
      // Gone already.
    } else if (err === uv.UV_EINVAL || err === uv.UV_ENOSYS) {
      throw errnoException(err, 'kill');
    } else {
      this.emit('error', errnoException(err, 'kill'));
    }
  }

  return false;
};

ChildProcess.prototype.ref = function() {
  if (this._handle) this._handle.ref();
};

ChildProcess.prototype.unref = function() {
  if (this._handle) this._handle.unref();
};

exports.ChildProcess = ChildProcess;


var _deprecatedCustomFds = util.deprecate(function(options) {
  options.stdio = options.customFds.map(function(fd) {
    return fd === -1 ? 'pipe' : fd;
  });
}, 'child_process: customFds option is deprecated, use stdio instead.');

// file, [args], [options] -> { file, args (file first), options (a copy), envPairs }
// The system reads these strings up to a NUL: refuse one rather than run something else.
function checkNoNul(value, name) {
  if (('' + value).indexOf('\u0000') !== -1)
    throw new TypeError(name + ' must be a string without null bytes');
}

function normalizeSpawnArguments(file /*, args, options*/) {
  var args, options;

  if (Array.isArray(arguments[1])) {
    args = arguments[1].slice(0);
    options = arguments[2];
  } else if (arguments[1] !== undefined && !util.isObject(arguments[1])) {
    throw new TypeError('Incorrect value of args option');
  } else {
    args = [];
    options = arguments[1];
  }

  if (options === undefined)
    options = {};
  else if (!util.isObject(options))
    throw new TypeError('options argument must be an object');

  // The caller's object stays as it was, so that it can serve another run.
  options = util._extend({}, options);

  if (options.customFds && !options.stdio) _deprecatedCustomFds(options);

  checkNoNul(file, 'file');
  for (var i = 0; i < args.length; i++)
    checkNoNul(args[i], 'args[' + i + ']');
  if (options.cwd != null)
    checkNoNul(options.cwd, 'options.cwd');

  args.unshift(file);

  var envName = options.env ? 'options.env' : 'process.env';
  var env = options.env || process.env;
  var envPairs = [];
  for (var key in env) {
    var pair = key + '=' + env[key];
    if (pair.indexOf('\u0000') !== -1) {
      checkNoNul(key, 'every name in ' + envName);
      checkNoNul(pair, envName + '.' + key);
    }
    envPairs.push(pair);
  }

  return { file: file, args: args, options: options, envPairs: envPairs };
}

function normalizeExecArgs(command /*, options, callback*/) {
  var options, callback;

  checkNoNul(command, 'command');

  if (typeof arguments[1] === 'function') {
    callback = arguments[1];
  } else {
    options = arguments[1];
    callback = arguments[2];
  }

  options = util._extend({}, options);

  return {
    cmd: command,
    file: options.shell || '/bin/sh',
    args: ['-c', command],
    options: options,
    callback: callback
  };
}


var spawn = exports.spawn = function(/*file, args, options*/) {
  var opts = normalizeSpawnArguments.apply(null, arguments);
  var options = opts.options;
  var child = new ChildProcess();

  child.spawn({
    file: opts.file,
    args: opts.args,
    cwd: options.cwd,
    windowsVerbatimArguments: !!options.windowsVerbatimArguments,
    detached: !!options.detached,
    envPairs: opts.envPairs,
    stdio: options.stdio,
    uid: options.uid,
    gid: options.gid
  });

  return child;
};


exports.exec = function(command /*, options, callback*/) {
  var opts = normalizeExecArgs.apply(null, arguments);
  return exports.execFile(opts.file, opts.args, opts.options, opts.callback);
};


// What execFile collects from one output stream.
function OutputCollector(name, encoding, maxBuffer) {
  this.name = name;
  this.encoding = encoding;
  this.maxBuffer = maxBuffer;
  this.length = 0;
  this.data = encoding ? '' : [];
}

// Stores a chunk; false (storing nothing) once the total passes the limit.
OutputCollector.prototype.add = function(chunk) {
  this.length += chunk.length;
  if (this.length > this.maxBuffer) return false;
  if (this.encoding)
    this.data += chunk;
  else
    this.data.push(chunk);
  return true;
};

OutputCollector.prototype.result = function() {
  return this.encoding ? this.data : Buffer.concat(this.data);
};

exports.execFile = function(file /*, args, options, callback*/) {
  var args = [], callback;
  var options = {
    encoding: 'utf8',
    timeout: 0,
    maxBuffer: 200 * 1024,
    killSignal: 'SIGTERM',
    cwd: null,
    env: null
  };

  var pos = 1;
  if (pos < arguments.length && Array.isArray(arguments[pos])) {
    args = arguments[pos++];
  } else if (pos < arguments.length && arguments[pos] == null) {
    pos++;
  }

  if (pos < arguments.length && util.isObject(arguments[pos])) {
    options = util._extend(options, arguments[pos++]);
  } else if (pos < arguments.length && arguments[pos] == null) {
    pos++;
  }

  if (pos < arguments.length && typeof arguments[pos] === 'function') {
    callback = arguments[pos++];
  }

  if (pos === 1 && arguments.length > 1) {
    throw new TypeError('Incorrect value of args option');
  }

  var child = spawn(file, args, {
    cwd: options.cwd,
    env: options.env,
    gid: options.gid,
    uid: options.uid,
    windowsVerbatimArguments: !!options.windowsVerbatimArguments
  });

  var encoding = null;
  if (options.encoding !== 'buffer' && Buffer.isEncoding(options.encoding))
    encoding = options.encoding;

  var stdout = new OutputCollector('stdout', encoding, options.maxBuffer);
  var stderr = new OutputCollector('stderr', encoding, options.maxBuffer);

  var killed = false;
  var exited = false;
  var timeoutId = null;
  var ex = null;

  function exithandler(code, signal) {
    if (exited) return;
    exited = true;

    if (timeoutId) {
      clearTimeout(timeoutId);
      timeoutId = null;
    }

    if (!callback) return;

    var out = stdout.result();
    var err = stderr.result();

    if (!ex && code === 0 && signal === null) {
      callback(null, out, err);
      return;
    }

    var cmd = file;
    if (args.length !== 0) cmd += ' ' + args.join(' ');

    if (!ex) {
      ex = new Error('Command failed: ' + cmd + '\n' + err);
      ex.killed = child.killed || killed;
      ex.code = code < 0 ? uv.errname(code) : code;
      ex.signal = signal;
    }

    ex.cmd = cmd;
    callback(ex, out, err);
  }

  function errorhandler(e) {
    ex = e;
    destroyOutput();
    exithandler();
  }

  function destroyOutput() {
    if (child.stdout) child.stdout.destroy();
    if (child.stderr) child.stderr.destroy();
  }

  function kill() {
    destroyOutput();
    killed = true;
    try {
      child.kill(options.killSignal);
    } catch (e) {
      ex = e;
      exithandler();
    }
  }

  if (options.timeout > 0) {
    timeoutId = setTimeout(function() {
      timeoutId = null;
      kill();
    }, options.timeout);
  }

  function collect(stream, collector) {
    if (!stream) return;
    if (encoding) stream.setEncoding(encoding);
    stream.addListener('data', function(chunk) {
      if (!collector.add(chunk)) {
        ex = new Error(collector.name + ' maxBuffer exceeded.');
        kill();
      }
    });
  }
  collect(child.stdout, stdout);
  collect(child.stderr, stderr);

  child.addListener('close', exithandler);
  child.addListener('error', errorhandler);

  return child;
};


function carriesApplication() {
  return Object.prototype.hasOwnProperty.call(process.binding('natives'), '_third_party_main');
}

exports.fork = function(modulePath /*, args, options*/) {
  var options, args;
  if (Array.isArray(arguments[1])) {
    args = arguments[1];
    options = util._extend({}, arguments[2]);
  } else if (arguments[1] && typeof arguments[1] !== 'object') {
    throw new TypeError('Incorrect value of args option');
  } else {
    args = [];
    options = util._extend({}, arguments[1]);
  }

  checkNoNul(modulePath, 'modulePath');
  var execArgv = options.execArgv || process.execArgv;
  options.execPath = options.execPath || process.execPath;

  if (options.execPath === process.execPath && carriesApplication()) {
    // This executable takes runtime options only after "--runtime", and the application
    // runs the module named first only when told that it was forked.
    args = [modulePath].concat(args);
    if (execArgv.length) args = args.concat(['--runtime'], execArgv);
    options.env = util._extend({}, options.env || process.env);
    options.env.KESH_FORK_MODULE = '1';
  } else {
    args = execArgv.concat([modulePath], args);
  }

  // The parent's own stdio unless silent; the channel in any case.
  options.stdio = options.silent ? ['pipe', 'pipe', 'pipe', 'ipc'] : [0, 1, 2, 'ipc'];

  return spawn(options.execPath, args, options);
};


exports._forkChild = function(fd) {
  var p = createPipe(true);
  p.open(fd);
  p.unref();
  setupChannel(process, p, true);

  // The channel keeps the process alive only while someone listens to it.
  var refs = 0;
  process.on('newListener', function(name) {
    if (name !== 'message' && name !== 'disconnect') return;
    if (++refs === 1) p.ref();
  });
  process.on('removeListener', function(name) {
    if (name !== 'message' && name !== 'disconnect') return;
    if (--refs === 0) p.unref();
  });
};


function spawnSync(/*file, args, options*/) {
  var opts = normalizeSpawnArguments.apply(null, arguments);
  var options = opts.options;
  var i;

  options.file = opts.file;
  options.args = opts.args;
  options.envPairs = opts.envPairs;

  if (typeof options.killSignal === 'string')
    options.killSignal = lookupSignal(options.killSignal);

  options.stdio = _validateStdio(options.stdio || 'pipe', true).stdio;

  if (options.input) {
    var stdin = options.stdio[0] = util._extend({}, options.stdio[0]);
    stdin.input = options.input;
  }

  for (i = 0; i < options.stdio.length; i++) {
    var input = options.stdio[i] && options.stdio[i].input;
    if (input != null) {
      var pipe = options.stdio[i] = util._extend({}, options.stdio[i]);
      if (Buffer.isBuffer(input))
        pipe.input = input;
      else if (typeof input === 'string')
        pipe.input = new Buffer(input, options.encoding);
      else
        throw new TypeError(util.format('stdio[%d] should be Buffer or string not %s',
                                        i, typeof input));
    }
  }

  var result = spawn_sync.spawn(options);

  if (result.output && options.encoding) {
    for (i = 0; i < result.output.length; i++) {
      if (result.output[i])
        result.output[i] = result.output[i].toString(options.encoding);
    }
  }

  result.stdout = result.output ? result.output[1] : null;
  result.stderr = result.output ? result.output[2] : null;

  if (result.error)
    result.error = errnoException(result.error, 'spawnSync');

  util._extend(result, opts);

  return result;
}
exports.spawnSync = spawnSync;


// The error of a failed synchronous run, or null.
function checkExecSyncError(ret) {
  if (!ret.error && ret.status === 0) return null;

  var err = ret.error;
  ret.error = null;

  if (!err) {
    var msg = 'Command failed: ' + (ret.cmd ? ret.cmd : ret.args.join(' '));
    if (ret.stderr && ret.stderr.length > 0)
      msg += '\n' + ret.stderr.toString();
    err = new Error(msg);
  }

  util._extend(err, ret);
  return err;
}

// Without a stdio option the child's standard error goes to ours.
function runSync(file, args, options, cmd) {
  var inheritStderr = !options.stdio;
  var ret = spawnSync(file, args, options);
  if (cmd !== undefined) ret.cmd = cmd;

  if (inheritStderr && ret.stderr && ret.stderr.length > 0)
    process.stderr.write(ret.stderr);

  var err = checkExecSyncError(ret);
  if (err) throw err;

  return ret.stdout;
}

exports.execFileSync = function(/*command, args, options*/) {
  var opts = normalizeSpawnArguments.apply(null, arguments);
  return runSync(opts.file, opts.args.slice(1), opts.options);
};

exports.execSync = function(/*command, options*/) {
  var opts = normalizeExecArgs.apply(null, arguments);
  return runSync(opts.file, opts.args, opts.options, opts.cmd);
};

exports._validateStdio = _validateStdio;

// promisify (exec) and promisify (execFile) resolve with {stdout, stderr}; a failure
// rejects with the error, which carries both.
function outputPromise(run) {
  return function() {
    var args = Array.prototype.slice.call(arguments);
    return new Promise(function(resolve, reject) {
      args.push(function(err, stdout, stderr) {
        if (err) {
          err.stdout = stdout;
          err.stderr = stderr;
          reject(err);
        } else {
          resolve({ stdout: stdout, stderr: stderr });
        }
      });
      run.apply(exports, args);
    });
  };
}
exports.exec[util.promisify.custom] = outputPromise(exports.exec);
exports.execFile[util.promisify.custom] = outputPromise(exports.execFile);
