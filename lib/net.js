'use strict';

// TCP and local sockets: the stream class of connections, servers, and address checks.

var events = require('events');
var stream = require('stream');
var timers = require('timers');
var util = require('util');
var assert = require('assert');
var cares = process.binding('cares_wrap');
var uv = process.binding('uv');

var Pipe = process.binding('pipe_wrap').Pipe;
var TCP = process.binding('tcp_wrap').TCP;
var TCPConnectWrap = process.binding('tcp_wrap').TCPConnectWrap;
var PipeConnectWrap = process.binding('pipe_wrap').PipeConnectWrap;
var ShutdownWrap = process.binding('stream_wrap').ShutdownWrap;
var WriteWrap = process.binding('stream_wrap').WriteWrap;

var errnoException = util._errnoException;
var debug = util.debuglog('net');

// Loaded on first use: dns is not needed by sockets on descriptors or pipes.
var dns;
function lookup() {
  if (!dns) dns = require('dns');
  return dns;
}

// A process is a cluster worker only when the bootstrap set the worker side up, which
// loads the cluster module; everything else listens by itself.
var NativeModule = require('native_module');
function clusterWorker() {
  var cached = NativeModule.getCached('cluster');
  return cached && cached.exports && cached.exports.isMaster === false ?
      cached.exports : null;
}

function noop() {}

function createHandle(fd) {
  var type = process.binding('tty_wrap').guessHandleType(fd);
  if (type === 'PIPE') return new Pipe();
  if (type === 'TCP') return new TCP();
  throw new TypeError('Unsupported fd type: ' + type);
}


function isPipeName(s) {
  return typeof s === 'string' && toNumber(s) === false;
}

exports.createServer = function(options, connectionListener) {
  return new Server(options, connectionListener);
};


// connect(port, [host], [cb]), connect(path, [cb]) or connect(options, [cb]).
exports.connect = exports.createConnection = function() {
  var args = normalizeConnectArgs(arguments);
  var s = new Socket(args[0]);
  return Socket.prototype.connect.apply(s, args);
};

// Returns [options] or [options, cb], where options is an object with `path`, or with
// `port` and maybe `host`.
function normalizeConnectArgs(args) {
  var options = {};

  if (util.isObject(args[0])) {
    options = args[0];
  } else if (isPipeName(args[0])) {
    options.path = args[0];
  } else {
    options.port = args[0];
    if (util.isString(args[1])) {
      options.host = args[1];
    }
  }

  var cb = args[args.length - 1];
  return util.isFunction(cb) ? [options, cb] : [options];
}
exports._normalizeConnectArgs = normalizeConnectArgs;


// Called with the socket as `this` once it was created or reused.
function initSocketHandle(self) {
  self.bytesRead = 0;
  self._bytesDispatched = 0;

  if (self._handle) {
    self._handle.owner = self;
    self._handle.onread = onread;

    // Handles without vector writes get one write per chunk.
    if (!self._handle.writev)
      self._writev = null;
  }
}

function Socket(options) {
  if (!(this instanceof Socket)) return new Socket(options);

  this._handle = null;

  if (util.isNumber(options))
    options = { fd: options };
  else if (util.isUndefined(options))
    options = {};

  stream.Duplex.call(this, options);

  if (options.handle) {
    this._handle = options.handle;
  } else if (!util.isUndefined(options.fd)) {
    this._handle = createHandle(options.fd);
    this._handle.open(options.fd);
    // Standard output and error on a pipe or a socket write synchronously, so that nothing
    // written before the process ends is lost and output keeps its order.
    if (options.fd === 1 || options.fd === 2) {
      var err = this._handle.setBlocking(true);
      if (err)
        throw errnoException(err, 'setBlocking');
    }
    this.readable = options.readable !== false;
    this.writable = options.writable !== false;
  } else {
    this.readable = this.writable = false;
  }

  this.on('finish', onSocketFinish);
  this.on('_socketEnd', onSocketEnd);

  initSocketHandle(this);

  // Strings go to the handle as they are: it encodes them itself.
  this._writableState.decodeStrings = false;

  // Stored only when it differs from what Duplex left, as for the defaults below.
  var allowHalfOpen = options && options.allowHalfOpen || false;
  if (this.allowHalfOpen !== allowHalfOpen) this.allowHalfOpen = allowHalfOpen;

  if (this._handle && options.readable !== false) {
    if (options.pauseOnCreate) {
      // Nothing is read until the user resumes the socket.
      this._handle.reading = false;
      this._handle.readStop();
      this._readableState.flowing = false;
    } else {
      this.read(0);
    }
  }
}
util.inherits(Socket, stream.Duplex);
// What most sockets keep as they start: a socket that never changes it has no field for it
// (an idle connection keeps its socket for as long as it is open).
Socket.prototype._connecting = false;
Socket.prototype._hadError = false;
// The socket this one runs over (a TLS socket over its TCP socket).
Socket.prototype._parent = null;
Socket.prototype._host = null;
// A write held until the connection is up.
Socket.prototype._pendingData = null;
Socket.prototype._pendingEncoding = '';

Socket.prototype._unrefTimer = function unrefTimer() {
  for (var s = this; s !== null; s = s._parent)
    timers._unrefActive(s);
};

// Our own end was written out: shut the connection down for writing.
function onSocketFinish() {
  if (this._connecting) {
    return this.once('connect', onSocketFinish);
  }

  if (!this.readable || this._readableState.ended) {
    return this.destroy();
  }

  if (!this._handle || !this._handle.shutdown)
    return this.destroy();

  var req = new ShutdownWrap();
  req.oncomplete = afterShutdown;
  var err = this._handle.shutdown(req);

  if (err)
    return this._destroy(errnoException(err, 'shutdown'));
}


function afterShutdown(status, handle, req) {
  var self = handle.owner;

  if (self.destroyed)
    return;

  if (self._readableState.ended) {
    self.destroy();
  } else {
    self.once('_socketEnd', self.destroy);
  }
}

// The peer ended its side. Unless the socket is half-open, end ours too.
function onSocketEnd() {
  this._readableState.ended = true;
  if (this._readableState.endEmitted) {
    this.readable = false;
    maybeDestroy(this);
  } else {
    this.once('end', function() {
      this.readable = false;
      maybeDestroy(this);
    });
    this.read(0);
  }

  if (!this.allowHalfOpen) {
    this.write = writeAfterFIN;
    this.destroySoon();
  }
}

// The peer closed its side and this socket is not half-open: report writes as errors.
function writeAfterFIN(chunk, encoding, cb) {
  if (util.isFunction(encoding)) {
    cb = encoding;
    encoding = null;
  }

  var er = new Error('This socket has been ended by the other party');
  er.code = 'EPIPE';
  this.emit('error', er);
  if (util.isFunction(cb)) {
    process.nextTick(function() {
      cb(er);
    });
  }
}

exports.Socket = Socket;
exports.Stream = Socket;

// The first read that asks for data makes the stream's read method the socket's own: calls
// then find it at once. That also tells whether anything reads the socket, without a field
// of its own for an idle connection to keep.
Socket.prototype.read = function(n) {
  if (n === 0)
    return stream.Readable.prototype.read.call(this, n);

  this.read = stream.Readable.prototype.read;
  return this.read(n);
};

Object.defineProperty(Socket.prototype, '_consuming', {
  configurable: true,
  get: function() { return this.read !== Socket.prototype.read; },
  set: function(value) {
    Object.defineProperty(this, '_consuming',
                          { value: value, writable: true, configurable: true, enumerable: true });
  }
});


Socket.prototype.setTimeout = function(msecs, callback) {
  if (msecs === 0) {
    timers.unenroll(this);
    if (callback) {
      this.removeListener('timeout', callback);
    }
  } else {
    timers.enroll(this, msecs);
    timers._unrefActive(this);
    if (callback) {
      this.once('timeout', callback);
    }
  }
};


Socket.prototype._onTimeout = function() {
  this.emit('timeout');
};


Socket.prototype.setNoDelay = function(enable) {
  if (this._handle && this._handle.setNoDelay)
    this._handle.setNoDelay(util.isUndefined(enable) ? true : !!enable);
};


Socket.prototype.setKeepAlive = function(setting, msecs) {
  if (this._handle && this._handle.setKeepAlive)
    this._handle.setKeepAlive(setting, ~~(msecs / 1000));
};


Socket.prototype.address = function() {
  return this._getsockname();
};


Object.defineProperty(Socket.prototype, 'readyState', {
  get: function() {
    if (this._connecting) {
      return 'opening';
    } else if (this.readable && this.writable) {
      return 'open';
    } else if (this.readable && !this.writable) {
      return 'readOnly';
    } else if (!this.readable && this.writable) {
      return 'writeOnly';
    } else {
      return 'closed';
    }
  }
});


Object.defineProperty(Socket.prototype, 'bufferSize', {
  get: function() {
    if (this._handle) {
      return this._handle.writeQueueSize + this._writableState.length;
    }
  }
});


Socket.prototype._read = function(n) {
  if (this._connecting || !this._handle) {
    this.once('connect', this._read.bind(this, n));
  } else if (!this._handle.reading) {
    this._handle.reading = true;
    var err = this._handle.readStart();
    if (err)
      this._destroy(errnoException(err, 'read'));
  }
};


Socket.prototype.end = function(data, encoding) {
  stream.Duplex.prototype.end.call(this, data, encoding);
  this.writable = false;

  // Pick up an end of stream that is already pending.
  if (this.readable && !this._readableState.endEmitted)
    this.read(0);
  else
    maybeDestroy(this);
};


// Destroys the socket once nothing is left to do on either side.
function maybeDestroy(socket) {
  if (!socket.readable &&
      !socket.writable &&
      !socket.destroyed &&
      !socket._connecting &&
      !socket._writableState.length) {
    socket.destroy();
  }
}


Socket.prototype.destroySoon = function() {
  if (this.writable)
    this.end();

  if (this._writableState.finished)
    this.destroy();
  else
    this.once('finish', this.destroy);
};


Socket.prototype._destroy = function(exception, cb) {
  var self = this;

  function fireErrorCallbacks() {
    if (cb) cb(exception);
    if (exception && !self._writableState.errorEmitted) {
      process.nextTick(function() {
        self.emit('error', exception);
      });
      self._writableState.errorEmitted = true;
    }
  }

  if (this.destroyed) {
    fireErrorCallbacks();
    return;
  }

  self._connecting = false;

  this.readable = this.writable = false;

  for (var s = this; s !== null; s = s._parent)
    timers.unenroll(s);

  if (this._handle) {
    var isException = exception ? true : false;
    this._handle.close(function() {
      self.emit('close', isException);
    });
    this._handle.onread = noop;
    this._handle = null;
  }

  this.destroyed = true;
  fireErrorCallbacks();

  if (this.server) {
    this.server._connections--;
    if (this.server._emitCloseIfDrained) {
      this.server._emitCloseIfDrained();
    }
  }
};


Socket.prototype.destroy = function(exception) {
  debug('destroy', exception);
  this._destroy(exception);
};


// Called on the handle with the result of a read.
function onread(nread, buffer) {
  var handle = this;
  var self = handle.owner;
  assert(handle === self._handle, 'onread on a handle the socket no longer owns');

  self._unrefTimer();

  if (nread > 0) {
    self.bytesRead += nread;

    // When the readable side is full, stop reading until it asks for more.
    var ret = self.push(buffer);

    if (handle.reading && !ret) {
      handle.reading = false;
      var err = handle.readStop();
      if (err)
        self._destroy(errnoException(err, 'read'));
    }
    return;
  }

  // Nothing read: no error and no end either.
  if (nread === 0) {
    return;
  }

  if (nread !== uv.UV_EOF) {
    return self._destroy(errnoException(nread, 'read'));
  }

  if (self._readableState.length === 0) {
    self.readable = false;
    maybeDestroy(self);
  }

  // push(null) emits 'end' once everything queued was read.
  self.push(null);

  // The write side is the business of the end logic.
  self.emit('_socketEnd');
}


// The address object of the handle's `method`, cached in `self[cache]` once it succeeded.
function handleAddress(self, method, cache) {
  if (!self._handle || !self._handle[method]) {
    return {};
  }
  if (!self[cache]) {
    var out = {};
    var err = self._handle[method](out);
    if (err) return {};
    self[cache] = out;
  }
  return self[cache];
}


Socket.prototype._getpeername = function() {
  return handleAddress(this, 'getpeername', '_peername');
};


Socket.prototype.__defineGetter__('remoteAddress', function() {
  return this._getpeername().address;
});

Socket.prototype.__defineGetter__('remoteFamily', function() {
  return this._getpeername().family;
});

Socket.prototype.__defineGetter__('remotePort', function() {
  return this._getpeername().port;
});


Socket.prototype._getsockname = function() {
  return handleAddress(this, 'getsockname', '_sockname');
};


Socket.prototype.__defineGetter__('localAddress', function() {
  return this._getsockname().address;
});


Socket.prototype.__defineGetter__('localPort', function() {
  return this._getsockname().port;
});


Socket.prototype.write = function(chunk, encoding, cb) {
  if (!util.isString(chunk) && !util.isBuffer(chunk))
    throw new TypeError('invalid data');
  // The arguments as parameters: passing the arguments object costs each write more.
  return stream.Duplex.prototype.write.call(this, chunk, encoding, cb);
};


Socket.prototype._writeGeneric = function(writev, data, encoding, cb) {
  // Held until the connection is up; later writes queue in the writable state.
  if (this._connecting) {
    this._pendingData = data;
    this._pendingEncoding = encoding;
    this.once('connect', function() {
      this._writeGeneric(writev, data, encoding, cb);
    });
    return;
  }
  if (this._pendingData !== null) {
    this._pendingData = null;
    this._pendingEncoding = '';
  }

  this._unrefTimer();

  if (!this._handle) {
    this._destroy(new Error('This socket is closed.'), cb);
    return false;
  }

  var req = takeWriteReq();
  var err;

  if (writev) {
    var chunks = new Array(data.length << 1);
    for (var i = 0; i < data.length; i++) {
      var entry = data[i];
      chunks[i * 2] = entry.chunk;
      chunks[i * 2 + 1] = entry.encoding;
    }
    err = this._handle.writev(req, chunks);

    // Keeps the chunks alive until the write completes.
    if (err === 0) req._chunks = chunks;
  } else {
    err = writeOne(this._handle, req, data, encoding);
  }

  if (err)
    return this._destroy(errnoException(err, 'write', req.error), cb);

  this._bytesDispatched += req.bytes;

  // A write the kernel took at once completes now; otherwise when libuv reports it.
  if (req.async && this._handle.writeQueueSize != 0) {
    req.cb = cb;
  } else {
    if (!req.async && req.error === undefined) giveBackWriteReq(req);
    cb();
  }
};

// A request whose write went out at once was never queued: the next write can use it.
var spareWriteReq = null;

function takeWriteReq() {
  var req = spareWriteReq;
  if (req === null) {
    req = new WriteWrap();
    req.oncomplete = afterWrite;
  } else {
    spareWriteReq = null;
  }
  req.async = false;
  return req;
}

function giveBackWriteReq(req) {
  req.buffer = null;
  spareWriteReq = req;
}

function writeOne(handle, req, data, encoding) {
  if (util.isBuffer(data)) {
    req.buffer = data;  // Keep a reference alive.
    return handle.writeBuffer(req, data);
  }
  switch (encoding) {
    case 'binary':
      return handle.writeBinaryString(req, data);
    case 'utf8':
    case 'utf-8':
      return handle.writeUtf8String(req, data);
    case 'ascii':
      return handle.writeAsciiString(req, data);
    case 'ucs2':
    case 'ucs-2':
    case 'utf16le':
    case 'utf-16le':
      return handle.writeUcs2String(req, data);
    default:
      var buffer = new Buffer(data, encoding);
      req.buffer = buffer;
      return handle.writeBuffer(req, buffer);
  }
}


Socket.prototype._writev = function(chunks, cb) {
  this._writeGeneric(true, chunks, '', cb);
};


Socket.prototype._write = function(data, encoding, cb) {
  this._writeGeneric(false, data, encoding, cb);
};

function byteLength(data, encoding) {
  return util.isBuffer(data) ? data.length : Buffer.byteLength(data, encoding);
}

Socket.prototype.__defineGetter__('bytesWritten', function() {
  var bytes = this._bytesDispatched;
  var state = this._writableState;
  var data = this._pendingData;
  var encoding = this._pendingEncoding;

  state.getBuffer().forEach(function(el) {
    bytes += byteLength(el.chunk, el.encoding);
  });

  if (data) {
    if (Array.isArray(data)) {
      data.forEach(function(el) {
        bytes += byteLength(el.chunk, el.encoding);
      });
    } else {
      bytes += byteLength(data, encoding);
    }
  }

  return bytes;
});


function afterWrite(status, handle, req, err) {
  var self = handle.owner;
  // The socket may have been destroyed while the write was in flight.
  if (self.destroyed) {
    return;
  }

  if (status < 0) {
    var ex = errnoException(status, 'write', err);
    self._destroy(ex, req.cb);
    return;
  }

  self._unrefTimer();

  if (req.cb)
    req.cb.call(self);
}


// Binds to the local address or port when one is given, then connects the handle.
// `addressType` is 4 or 6 for TCP and undefined for a pipe, whose `address` is the path.
function connect(self, address, port, addressType, localAddress, localPort) {
  assert.ok(self._connecting);

  var err;
  if (localAddress || localPort) {
    if (addressType === 4) {
      err = self._handle.bind(localAddress || '0.0.0.0', localPort);
    } else if (addressType === 6) {
      err = self._handle.bind6(localAddress || '::', localPort);
    } else {
      self._destroy(new TypeError('Invalid addressType: ' + addressType));
      return;
    }

    if (err) {
      self._destroy(errnoException(err, 'bind'));
      return;
    }
  }

  var req;
  if (addressType === 4 || addressType === 6) {
    req = new TCPConnectWrap();
    req.oncomplete = afterConnect;
    if (addressType === 6)
      err = self._handle.connect6(req, address, port);
    else
      err = self._handle.connect(req, address, port);
  } else {
    req = new PipeConnectWrap();
    req.oncomplete = afterConnect;
    err = self._handle.connect(req, address);
  }

  if (err)
    self._destroy(errnoException(err, 'connect'));
}


// A port as given to connect: a number, or a string holding one.
function toPort(port) {
  if (util.isUndefined(port))
    return 0;
  var n;
  if (util.isNumber(port)) {
    n = port;
  } else if (util.isString(port)) {
    n = port.trim() === '' ? -1 : +port;
  } else {
    throw new TypeError('port should be a number or string: ' + port);
  }
  if (!(n >= 0 && n <= 65535))
    throw new RangeError('port should be >= 0 and < 65536: ' + port);
  return n | 0;
}


Socket.prototype.connect = function(options, cb) {
  if (this.write !== Socket.prototype.write)
    this.write = Socket.prototype.write;

  if (!util.isObject(options)) {
    // connect(port, [host], [cb]) or connect(path, [cb])
    return Socket.prototype.connect.apply(this, normalizeConnectArgs(arguments));
  }

  if (this.destroyed) {
    // A destroyed socket connects again as if new.
    this._readableState.reading = false;
    this._readableState.ended = false;
    this._readableState.endEmitted = false;
    this._writableState.ended = false;
    this._writableState.ending = false;
    this._writableState.finished = false;
    this._writableState.errorEmitted = false;
    this.destroyed = false;
    this._handle = null;
  }

  var self = this;
  var pipe = !!options.path;

  if (!this._handle) {
    this._handle = pipe ? new Pipe() : new TCP();
    initSocketHandle(this);
  }

  if (util.isFunction(cb))
    this.once('connect', cb);

  this._unrefTimer();

  this._connecting = true;
  this.writable = true;

  if (pipe) {
    connect(this, options.path);
    return this;
  }

  var host = options.host || 'localhost';
  var localAddress = options.localAddress;
  var localPort = options.localPort;

  if (localAddress && !exports.isIP(localAddress))
    throw new TypeError('localAddress must be a valid IP: ' + localAddress);

  if (localPort && !util.isNumber(localPort))
    throw new TypeError('localPort should be a number: ' + localPort);

  var port = toPort(options.port);

  var dnsopts = {
    family: options.family,
    hints: 0
  };
  if (dnsopts.family !== 4 && dnsopts.family !== 6)
    dnsopts.hints = lookup().ADDRCONFIG | lookup().V4MAPPED;

  debug('connect: find host', host);
  this._host = host;
  lookup().lookup(host, dnsopts, function(err, ip, addressType) {
    self.emit('lookup', err, ip, addressType);

    // Destroyed while the lookup ran.
    if (!self._connecting) return;

    if (err) {
      // The caller of connect had no chance to listen for 'error' yet.
      process.nextTick(function() {
        self.emit('error', err);
        self._destroy();
      });
    } else {
      self._unrefTimer();
      connect(self, ip, port, addressType, localAddress, localPort);
    }
  });
  return this;
};


Socket.prototype.ref = function() {
  if (this._handle)
    this._handle.ref();
};


Socket.prototype.unref = function() {
  if (this._handle)
    this._handle.unref();
};


function afterConnect(status, handle, req, readable, writable) {
  var self = handle.owner;

  // Destroyed while connecting.
  if (self.destroyed) {
    return;
  }

  assert(handle === self._handle, 'connect completed on a handle the socket no longer owns');

  assert.ok(self._connecting);
  self._connecting = false;

  if (status == 0) {
    self.readable = readable;
    self.writable = writable;
    self._unrefTimer();

    self.emit('connect');

    // Start reading unless the user paused the socket before it connected.
    if (readable && !self.isPaused())
      self.read(0);

  } else {
    self._destroy(errnoException(status, 'connect'));
  }
}


function Server(/* [ options, ] listener */) {
  if (!(this instanceof Server)) return new Server(arguments[0], arguments[1]);
  events.EventEmitter.call(this);

  var self = this;

  var options;

  if (util.isFunction(arguments[0])) {
    options = {};
    self.on('connection', arguments[0]);
  } else {
    options = arguments[0] || {};

    if (util.isFunction(arguments[1])) {
      self.on('connection', arguments[1]);
    }
  }

  this._connections = 0;

  Object.defineProperty(this, 'connections', {
    get: util.deprecate(function() {
      if (self._usingSlaves) {
        return null;
      }
      return self._connections;
    }, 'connections property is deprecated. Use getConnections() method'),
    set: util.deprecate(function(val) {
      return (self._connections = val);
    }, 'connections property is deprecated. Use getConnections() method'),
    configurable: true, enumerable: false
  });

  this._handle = null;
  this._usingSlaves = false;
  this._slaves = [];

  this.allowHalfOpen = options.allowHalfOpen || false;
  this.pauseOnConnect = !!options.pauseOnConnect;
}
util.inherits(Server, events.EventEmitter);
exports.Server = Server;


// A number >= 0 for a value that converts to one, else false.
function toNumber(x) { return (x = Number(x)) >= 0 ? x : false; }


// Makes and binds a listening handle, or returns an error number.
var createServerHandle = exports._createServerHandle =
    function(address, port, addressType, fd) {
  var err = 0;
  var handle;

  if (util.isNumber(fd) && fd >= 0) {
    try {
      handle = createHandle(fd);
    } catch (e) {
      debug('cannot listen on descriptor', fd, e.message);
      return uv.UV_EINVAL;
    }
    handle.open(fd);
    handle.readable = true;
    handle.writable = true;
    assert(!address && !port);
    return handle;
  }

  if (port === -1 && addressType === -1) {
    handle = new Pipe();
  } else {
    handle = new TCP();
  }

  if (address || port || handle instanceof TCP) {
    if (!address) {
      // Every IPv6 address, and every IPv4 one where the system has no IPv6.
      err = handle.bind6('::', port);
      if (err) {
        handle.close();
        return createServerHandle('0.0.0.0', port);
      }
    } else if (addressType === 6) {
      err = handle.bind6(address, port);
    } else {
      err = handle.bind(address, port);
    }
  }

  if (err) {
    handle.close();
    return err;
  }

  return handle;
};


Server.prototype._listen2 = function(address, port, addressType, backlog, fd) {
  debug('listen2', address, port, addressType, backlog);
  var self = this;

  if (!this._handle) {
    var rval = createServerHandle(address, port, addressType, fd);
    if (util.isNumber(rval)) {
      var error = errnoException(rval, 'listen');
      process.nextTick(function() {
        self.emit('error', error);
      });
      return;
    }
    this._handle = rval;
  }

  this._handle.onconnection = onconnection;
  this._handle.owner = this;

  var err = _listen(this._handle, backlog);

  if (err) {
    var ex = errnoException(err, 'listen');
    this._handle.close();
    this._handle = null;
    process.nextTick(function() {
      self.emit('error', ex);
    });
    return;
  }

  this._connectionKey = addressType + ':' + address + ':' + port;

  process.nextTick(function() {
    // Closed in the same tick as listen: nothing to announce.
    if (self._handle)
      self.emit('listening');
  });
};


function _listen(handle, backlog) {
  // 511 (not 512): the kernel rounds the backlog + 1 up to the next power of two.
  return handle.listen(backlog || 511);
}


function listen(self, address, port, addressType, backlog, fd, exclusive) {
  exclusive = !!exclusive;

  var cluster = clusterWorker();
  if (!cluster || exclusive) {
    self._listen2(address, port, addressType, backlog, fd);
    return;
  }

  // close() before the master answers cancels the listen.
  var pending = self._pendingListen = {};
  cluster._getServer(self, address, port, addressType, fd, cb);

  function cb(err, handle) {
    if (self._pendingListen !== pending) {
      if (handle) handle.close();
      return;
    }
    self._pendingListen = null;

    // A worker asked for a fixed port and got another one: that port was taken.
    if (err === 0 && port > 0 && handle.getsockname) {
      var out = {};
      err = handle.getsockname(out);
      if (err === 0 && port !== out.port)
        err = uv.UV_EADDRINUSE;
    }

    if (err) {
      var ex = errnoException(err, 'bind');
      return self.emit('error', ex);
    }

    self._handle = handle;
    self._listen2(address, port, addressType, backlog, fd);
  }
}


Server.prototype.listen = function() {
  var self = this;

  var lastArg = arguments[arguments.length - 1];
  if (util.isFunction(lastArg)) {
    self.once('listening', lastArg);
  }

  var port = toNumber(arguments[0]);

  // The backlog is the second argument, or the third when the second is the host.
  var backlog = toNumber(arguments[1]) || toNumber(arguments[2]);

  if (arguments.length === 0 || util.isFunction(arguments[0])) {
    // Any free port.
    listen(self, null, 0, null, backlog);

  } else if (arguments[0] && util.isObject(arguments[0])) {
    var h = arguments[0];
    h = h._handle || h.handle || h;

    if (h instanceof TCP) {
      self._handle = h;
      listen(self, null, -1, -1, backlog);
    } else if (util.isNumber(h.fd) && h.fd >= 0) {
      listen(self, null, null, null, backlog, h.fd);
    } else {
      // The configuration object form.
      if (h.backlog)
        backlog = h.backlog;

      if (util.isNumber(h.port)) {
        if (h.host)
          listenAfterLookup(h.port, h.host, backlog, h.exclusive);
        else
          listen(self, null, h.port, 4, backlog, undefined, h.exclusive);
      } else if (h.path && isPipeName(h.path)) {
        var pipeName = self._pipeName = h.path;
        listen(self, pipeName, -1, -1, backlog, undefined, h.exclusive);
      } else {
        throw new Error('Invalid listen argument: ' + h);
      }
    }
  } else if (isPipeName(arguments[0])) {
    var pipeName = self._pipeName = arguments[0];
    listen(self, pipeName, -1, -1, backlog);

  } else if (util.isUndefined(arguments[1]) ||
             util.isFunction(arguments[1]) ||
             util.isNumber(arguments[1])) {
    listen(self, null, port, 4, backlog);

  } else {
    listenAfterLookup(port, arguments[1], backlog);
  }

  // close() before the lookup answers cancels the listen.
  function listenAfterLookup(port, address, backlog, exclusive) {
    var pending = self._pendingListen = {};
    lookup().lookup(address, function(err, ip, addressType) {
      if (self._pendingListen !== pending) return;
      self._pendingListen = null;
      if (err) {
        self.emit('error', err);
      } else {
        addressType = ip ? addressType : 4;
        listen(self, ip, port, addressType, backlog, undefined, exclusive);
      }
    });
  }

  return self;
};

Server.prototype.address = function() {
  if (this._handle && this._handle.getsockname) {
    var out = {};
    this._handle.getsockname(out);
    return out;
  } else if (this._pipeName) {
    return this._pipeName;
  } else {
    return null;
  }
};

// Called on the listening handle for each accepted connection.
function onconnection(err, clientHandle) {
  var handle = this;
  var self = handle.owner;

  if (err) {
    self.emit('error', errnoException(err, 'accept'));
    return;
  }

  if (self.maxConnections && self._connections >= self.maxConnections) {
    clientHandle.close();
    return;
  }

  var socket = new Socket({
    handle: clientHandle,
    allowHalfOpen: self.allowHalfOpen,
    pauseOnCreate: self.pauseOnConnect
  });
  socket.readable = socket.writable = true;

  self._connections++;
  socket.server = self;

  self.emit('connection', socket);
}


Server.prototype.getConnections = function(cb) {
  function end(err, connections) {
    process.nextTick(function() {
      cb(err, connections);
    });
  }

  if (!this._usingSlaves) {
    return end(null, this._connections);
  }

  // Add our own connections to those of the workers.
  var left = this._slaves.length;
  var total = this._connections;

  function oncount(err, count) {
    if (err) {
      left = -1;
      return end(err);
    }

    total += count;
    if (--left === 0) return end(null, total);
  }

  this._slaves.forEach(function(slave) {
    slave.getConnections(oncount);
  });
};


Server.prototype.close = function(cb) {
  function onSlaveClose() {
    if (--left !== 0) return;

    self._connections = 0;
    self._emitCloseIfDrained();
  }

  var starting = !!this._pendingListen;
  this._pendingListen = null;

  if (util.isFunction(cb)) {
    if (!this._handle && !starting) {
      this.once('close', function() {
        cb(new Error('Not running'));
      });
    } else {
      this.once('close', cb);
    }
  }

  if (this._handle) {
    this._handle.close();
    this._handle = null;
  }

  if (this._usingSlaves) {
    var self = this;
    var left = this._slaves.length;

    // Counted once so that 'close' waits for the workers too.
    this._connections++;

    this._slaves.forEach(function(slave) {
      slave.close(onSlaveClose);
    });
  } else {
    this._emitCloseIfDrained();
  }

  return this;
};

Server.prototype._emitCloseIfDrained = function() {
  var self = this;

  if (self._handle || self._connections) {
    debug('not drained: handle', !!self._handle, 'connections', self._connections);
    return;
  }

  process.nextTick(function() {
    self.emit('close');
  });
};


Server.prototype.listenFD = util.deprecate(function(fd, type) {
  return this.listen({ fd: fd });
}, 'listenFD is deprecated. Use listen({fd: <number>}).');

Server.prototype._setupSlave = function(socketList) {
  this._usingSlaves = true;
  this._slaves.push(socketList);
};

Server.prototype.ref = function() {
  if (this._handle)
    this._handle.ref();
};

Server.prototype.unref = function() {
  if (this._handle)
    this._handle.unref();
};


exports.isIP = cares.isIP;


exports.isIPv4 = function(input) {
  return exports.isIP(input) === 4;
};


exports.isIPv6 = function(input) {
  return exports.isIP(input) === 6;
};


// Accepting connections concurrently needs nothing on this system.
exports._setSimultaneousAccepts = function(handle) {};
