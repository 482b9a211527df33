'use strict';

// UDP sockets: the dgram module over the udp_wrap binding.

var assert = require('assert');
var util = require('util');
var events = require('events');

var binding = process.binding('udp_wrap');
var UDP = binding.UDP;
var SendWrap = binding.SendWrap;
var UV_UDP_REUSEADDR = process.binding('constants').UV_UDP_REUSEADDR;
var isIP = process.binding('cares_wrap').isIP;

var BIND_STATE_UNBOUND = 0;
var BIND_STATE_BINDING = 1;
var BIND_STATE_BOUND = 2;

var errnoException = util._errnoException;

// Loaded on first use: sockets that only send to addresses never resolve a name.
var dns = null;
function lookup(address, family, callback) {
  if (!dns) dns = require('dns');
  return dns.lookup(address, family, callback);
}

function lookup4(address, callback) {
  return lookup(address || '0.0.0.0', 4, callback);
}

function lookup6(address, callback) {
  return lookup(address || '::0', 6, callback);
}

// A process is a cluster worker only when the bootstrap set the worker side up, which
// loads the cluster module; everything else binds by itself.
var NativeModule = require('native_module');
function clusterWorker() {
  var cached = NativeModule.getCached('cluster');
  var cluster = cached && cached.exports;
  return cluster && cluster.isWorker === true ? cluster : null;
}


function newHandle(type) {
  var handle;
  if (type === 'udp4') {
    handle = new UDP();
    handle.lookup = lookup4;
    return handle;
  }

  if (type === 'udp6') {
    handle = new UDP();
    handle.lookup = lookup6;
    handle.bind = handle.bind6;
    handle.send = handle.send6;
    return handle;
  }

  if (type === 'unix_dgram')
    throw new Error('unix_dgram sockets are not supported any more.');

  throw new Error('Bad socket type specified. Valid types are: udp4, udp6');
}


// The cluster master makes the handles its workers share with this.
exports._createSocketHandle = function(address, port, addressType, fd) {
  // Handles are never opened on an existing descriptor.
  assert(typeof fd !== 'number' || fd < 0);

  var handle = newHandle(addressType);

  if (port || address) {
    var err = handle.bind(address, port || 0, 0);
    if (err) {
      handle.close();
      return err;
    }
  }

  return handle;
};


function Socket(type, listener) {
  events.EventEmitter.call(this);

  var options;
  if (type !== null && typeof type === 'object') {
    options = type;
    type = options.type;
  }

  var handle = newHandle(type);
  handle.owner = this;

  this._handle = handle;
  this._receiving = false;
  this._bindState = BIND_STATE_UNBOUND;
  this.type = type;
  this.fd = null;  // kept for old callers
  this._reuseAddr = options && options.reuseAddr;
  this._lastIP = null;

  if (typeof listener === 'function')
    this.on('message', listener);
}
util.inherits(Socket, events.EventEmitter);
exports.Socket = Socket;


exports.createSocket = function(type, listener) {
  return new Socket(type, listener);
};


function startListening(socket) {
  socket._handle.onmessage = onMessage;
  socket._handle.recvStart();
  socket._receiving = true;
  socket._bindState = BIND_STATE_BOUND;
  socket.fd = -42;  // kept for old callers
  socket.emit('listening');
}


// Takes over a handle bound elsewhere (by the cluster master).
function replaceHandle(self, newHandle) {
  newHandle.lookup = self._handle.lookup;
  newHandle.bind = self._handle.bind;
  newHandle.send = self._handle.send;
  newHandle.owner = self;

  self._handle.close();
  self._handle = newHandle;
}


// bind([port][, address][, callback]) or bind(options[, callback])
Socket.prototype.bind = function(port) {
  var self = this;

  self._healthCheck();

  if (self._bindState !== BIND_STATE_UNBOUND)
    throw new Error('Socket is already bound');

  self._bindState = BIND_STATE_BINDING;

  if (typeof arguments[arguments.length - 1] === 'function')
    self.once('listening', arguments[arguments.length - 1]);

  if (port instanceof UDP) {
    replaceHandle(self, port);
    startListening(self);
    return self;
  }

  var address;
  var exclusive;

  if (port !== null && typeof port === 'object') {
    address = port.address || '';
    exclusive = !!port.exclusive;
    port = port.port;
  } else {
    address = typeof arguments[1] === 'function' ? '' : arguments[1];
    exclusive = false;
  }

  self._handle.lookup(address, function(err, ip) {
    if (err) {
      self._bindState = BIND_STATE_UNBOUND;
      self.emit('error', err);
      return;
    }

    var cluster = clusterWorker();
    if (cluster && !exclusive) {
      cluster._getServer(self, ip, port, self.type, -1, function(err, handle) {
        if (err) {
          self._bindState = BIND_STATE_UNBOUND;
          self.emit('error', errnoException(err, 'bind'));
          return;
        }

        if (!self._handle)
          return handle.close();  // closed in the meantime

        replaceHandle(self, handle);
        startListening(self);
      });
      return;
    }

    if (!self._handle)
      return;  // closed in the meantime

    var flags = self._reuseAddr ? UV_UDP_REUSEADDR : 0;
    err = self._handle.bind(ip, port || 0, flags);
    if (err) {
      // Unbound again first, so that an 'error' listener may try another port.
      self._bindState = BIND_STATE_UNBOUND;
      self.emit('error', errnoException(err, 'bind'));
      return;
    }

    startListening(self);
  });

  return self;
};


// Kept for old callers: send with the offset, length and address all required.
Socket.prototype.sendto = function(buffer, offset, length, port, address, callback) {
  if (typeof offset !== 'number' || typeof length !== 'number')
    throw new Error('send takes offset and length as args 2 and 3');

  if (typeof address !== 'string')
    throw new Error(this.type + ' sockets must send to port, address');

  this.send(buffer, offset, length, port, address, callback);
};


Socket.prototype.send = function(buffer, offset, length, port, address, callback) {
  var self = this;

  if (typeof buffer === 'string')
    buffer = new Buffer(buffer);

  if (!util.isBuffer(buffer))
    throw new TypeError('First argument must be a buffer or string.');

  offset = offset | 0;
  if (offset < 0)
    throw new RangeError('Offset should be >= 0');

  if ((length == 0 && offset > buffer.length) ||
      (length > 0 && offset >= buffer.length))
    throw new RangeError('Offset into buffer too large');

  // Datagrams of no bytes are allowed.
  length = length | 0;
  if (length < 0)
    throw new RangeError('Length should be >= 0');

  if (offset + length > buffer.length)
    throw new RangeError('Offset + length beyond buffer length');

  port = port | 0;
  if (port <= 0 || port > 65535)
    throw new RangeError('Port should be > 0 and < 65536');

  if (typeof callback !== 'function')
    callback = undefined;

  self._healthCheck();

  if (self._bindState === BIND_STATE_UNBOUND)
    self.bind(0, null);

  // Until the socket is bound, sends wait in order.
  if (self._bindState !== BIND_STATE_BOUND) {
    if (!self._sendQueue) {
      self._sendQueue = [];
      self.once('listening', function() {
        var queue = self._sendQueue;
        self._sendQueue = undefined;
        for (var i = 0; i < queue.length; i++)
          self.send.apply(self, queue[i]);
      });
    }
    self._sendQueue.push([buffer, offset, length, port, address, callback]);
    return;
  }

  if (isOwnAddress(self, address))
    return self._sendTo(buffer, offset, length, port, address, callback);

  self._handle.lookup(address, function(ex, ip) {
    if (ex) {
      if (callback) callback(ex);
      self.emit('error', ex);
    } else if (self._handle) {
      self._sendTo(buffer, offset, length, port, ip, callback);
    }
  });
};


// An address of the socket's own family needs no resolving; the last one is remembered.
function isOwnAddress(self, address) {
  if (typeof address !== 'string')
    return false;
  if (address === self._lastIP)
    return true;
  if (isIP(address) !== (self.type === 'udp6' ? 6 : 4))
    return false;
  self._lastIP = address;
  return true;
}


Socket.prototype._sendTo = function(buffer, offset, length, port, ip, callback) {
  var req = new SendWrap();
  req.buffer = buffer;  // the bytes must outlive the send
  req.length = length;
  if (callback) {
    req.callback = callback;
    req.oncomplete = afterSend;
  }
  var err = this._handle.send(req, buffer, offset, length, port, ip, !!callback);
  if (err && callback) {
    // Told to the callback only, never emitted.
    var ex = errnoException(err, 'send');
    process.nextTick(function() {
      callback(ex);
    });
  }
};


function afterSend(err) {
  this.callback(err ? errnoException(err, 'send') : null, this.length);
}


Socket.prototype.close = function() {
  this._healthCheck();
  this._stopReceiving();
  this._handle.close();
  this._handle = null;
  this.emit('close');

  return this;
};


Socket.prototype.address = function() {
  this._healthCheck();

  var out = {};
  var err = this._handle.getsockname(out);
  if (err)
    throw errnoException(err, 'getsockname');

  return out;
};


// Calls the handle's setter `name`; libuv's refusal is thrown as an error for `name`.
function setOption(self, name, value) {
  self._healthCheck();
  var err = self._handle[name](value);
  if (err)
    throw errnoException(err, name);
}


function setNumberOption(self, name, arg) {
  if (typeof arg !== 'number')
    throw new TypeError('Argument must be a number');
  setOption(self, name, arg);
  return arg;
}


Socket.prototype.setBroadcast = function(arg) {
  setOption(this, 'setBroadcast', arg ? 1 : 0);
};


Socket.prototype.setTTL = function(arg) {
  return setNumberOption(this, 'setTTL', arg);
};


Socket.prototype.setMulticastTTL = function(arg) {
  return setNumberOption(this, 'setMulticastTTL', arg);
};


Socket.prototype.setMulticastLoopback = function(arg) {
  setOption(this, 'setMulticastLoopback', arg ? 1 : 0);
  return arg;
};


function setMembership(self, name, multicastAddress, interfaceAddress) {
  self._healthCheck();

  if (!multicastAddress)
    throw new Error('multicast address must be specified');

  var err = self._handle[name](multicastAddress, interfaceAddress);
  if (err)
    throw errnoException(err, name);
}


Socket.prototype.addMembership = function(multicastAddress, interfaceAddress) {
  setMembership(this, 'addMembership', multicastAddress, interfaceAddress);
};


Socket.prototype.dropMembership = function(multicastAddress, interfaceAddress) {
  setMembership(this, 'dropMembership', multicastAddress, interfaceAddress);
};


Socket.prototype._healthCheck = function() {
  if (!this._handle)
    throw new Error('Not running');
};


Socket.prototype._stopReceiving = function() {
  if (!this._receiving)
    return;

  this._handle.recvStop();
  this._receiving = false;
  this.fd = null;  // kept for old callers
};


function onMessage(nread, handle, buf, rinfo) {
  var self = handle.owner;
  if (nread < 0)
    return self.emit('error', errnoException(nread, 'recvmsg'));

  rinfo.size = buf.length;  // kept for old callers
  self.emit('message', buf, rinfo);
}


Socket.prototype.ref = function() {
  if (this._handle)
    this._handle.ref();
};


Socket.prototype.unref = function() {
  if (this._handle)
    this._handle.unref();
};
