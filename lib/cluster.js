'use strict';
// Worker processes that run the same program and share its listening sockets: the master
// either accepts connections and hands them out in turn, or gives every worker the one handle.

var EventEmitter = require('events').EventEmitter;
var assert = require('assert');
var util = require('util');

var SCHED_NONE = 1;  // shared handles: the kernel picks the worker
var SCHED_RR = 2;    // round-robin in the master

var cluster = new EventEmitter();
module.exports = cluster;
cluster.Worker = Worker;
cluster.isWorker = 'KESH_UNIQUE_ID' in process.env;
cluster.isMaster = !cluster.isWorker;


function Worker(options) {
  if (!(this instanceof Worker))
    return new Worker(options);

  EventEmitter.call(this);

  if (options === null || typeof options !== 'object')
    options = {};

  this.suicide = undefined;
  this.state = options.state || 'none';
  this.id = options.id | 0;

  if (options.process) {
    this.process = options.process;
    this.process.on('error', this.emit.bind(this, 'error'));
    this.process.on('message', this.emit.bind(this, 'message'));
  }
}
util.inherits(Worker, EventEmitter);

Worker.prototype.kill = function() {
  this.destroy.apply(this, arguments);
};

Worker.prototype.send = function() {
  return this.process.send.apply(this.process, arguments);
};

Worker.prototype.isDead = function() {
  return this.process.exitCode != null || this.process.signalCode != null;
};

Worker.prototype.isConnected = function() {
  return this.process.connected === true;
};


// Every cluster message carries a sequence number; a reply names the request's in `ack`.
var seq = 0;
var replies = {};

// Write errors go to the callback instead of 'error' on the peer: a worker that dies while a
// message is on its way is noticed through its exit and disconnect, not through a throw.
function sendHelper(proc, message, handle, onreply, onerror) {
  message = util._extend({ cmd: 'KESH_CLUSTER' }, message);
  message.seq = seq;
  var id = seq++;
  if (onreply) replies[id] = onreply;
  proc.send(message, handle, function(err) {
    if (!err) return;
    delete replies[id];
    if (onerror) onerror(err);
  });
}

// The 'internalMessage' listener of one side: replies go to their stored callbacks, the other
// cluster messages to `onmessage`, each with the worker as this.
function internal(worker, onmessage) {
  return function(message, handle) {
    if (message.cmd !== 'KESH_CLUSTER') return;
    var fn = onmessage;
    if (message.ack !== undefined) {
      fn = replies[message.ack];
      delete replies[message.ack];
      if (!fn) return;
    }
    fn.call(worker, message, handle);
  };
}


if (cluster.isMaster)
  masterInit();
else
  workerInit();


// The listening handle is made once and every worker accepts on it.
function SharedHandle(key, address, port, addressType, backlog, fd) {
  this.key = key;
  this.workers = [];
  this.handle = null;
  this.errno = 0;

  var rval;
  if (addressType === 'udp4' || addressType === 'udp6')
    rval = require('dgram')._createSocketHandle(address, port, addressType, fd);
  else
    rval = require('net')._createServerHandle(address, port, addressType, fd);

  if (typeof rval === 'number') {
    this.errno = rval;
  } else if (port > 0 && rval.getsockname && !boundTo(rval, port)) {
    // A TCP port in use shows only when listening, which the workers do: caught here, so
    // that the failed handle is not kept for the next worker.
    rval.close();
    this.errno = process.binding('uv').UV_EADDRINUSE;
  } else {
    this.handle = rval;
  }
}

function boundTo(handle, port) {
  var out = {};
  return handle.getsockname(out) === 0 && out.port === port;
}

SharedHandle.prototype.add = function(worker, send) {
  // Asked again by a worker whose server failed to listen on its copy.
  if (this.workers.indexOf(worker) === -1) this.workers.push(worker);
  send(this.errno, null, this.handle);
};

// True when the last worker left and the handle is closed.
SharedHandle.prototype.remove = function(worker) {
  var index = this.workers.indexOf(worker);
  if (index === -1) return false;

  this.workers.splice(index, 1);
  if (this.workers.length !== 0) return false;

  if (this.handle) {
    this.handle.close();
    this.handle = null;
  }
  return true;
};


// The master accepts and hands each connection to the next free worker; a worker is free
// again once it acknowledged the previous one.
function RoundRobinHandle(key, address, port, addressType, backlog, fd) {
  var net = require('net');
  var self = this;

  this.key = key;
  this.all = {};       // worker id -> worker
  this.free = [];      // workers waiting for a connection
  this.handles = [];   // connections not handed out yet
  this.pending = {};   // worker id -> the connection it has not acknowledged yet
  this.handle = null;
  this.closed = false;

  this.server = net.createServer(function() {
    assert(false, 'connection accepted by the master');
  });

  if (fd >= 0)
    this.server.listen({ fd: fd });
  else if (port >= 0)
    this.server.listen(address ? { port: port, host: address } : { port: port });
  else
    this.server.listen(address);  // a local socket path

  this.server.once('listening', function() {
    self.handle = self.server._handle;
    self.server._handle = null;
    self.server = null;
    if (self.closed) {
      // Every worker left while the master was still starting to listen.
      self.handle.close();
      self.handle = null;
      return;
    }
    self.handle.onconnection = function(err, connection) {
      self.distribute(err, connection);
    };
  });
}

RoundRobinHandle.prototype.add = function(worker, send) {
  assert(this.all[worker.id] === undefined);
  this.all[worker.id] = worker;

  var self = this;
  function done() {
    if (self.all[worker.id] !== worker) return;  // left while the master started listening
    if (self.handle.getsockname) {
      var out = {};
      self.handle.getsockname(out);
      send(0, { sockname: out }, null);
    } else {
      send(0, null, null);
    }
    self.handoff(worker);
  }

  if (this.server === null) return done();

  var server = this.server;
  function onlistening() {
    server.removeListener('error', onerror);
    done();
  }
  function onerror(err) {
    server.removeListener('listening', onlistening);
    delete self.all[worker.id];
    var uv = process.binding('uv');
    var errno = uv['UV_' + err.code];
    send(typeof errno === 'number' ? errno : uv.UV_EINVAL, null, null);
  }
  server.once('listening', onlistening);
  server.once('error', onerror);
};

// True when the last worker left and everything is closed.
RoundRobinHandle.prototype.remove = function(worker) {
  if (this.all[worker.id] === undefined) return false;

  delete this.all[worker.id];
  var index = this.free.indexOf(worker);
  if (index !== -1) this.free.splice(index, 1);

  // A connection the worker never acknowledged was never served by it: the worker answers
  // before it reads a byte, and its answer arrives before its channel's end.
  var unserved = this.pending[worker.id];
  if (unserved) {
    delete this.pending[worker.id];
    this.handles.unshift(unserved);
    var next = this.free.shift();
    if (next) this.handoff(next);
  }

  if (Object.keys(this.all).length !== 0) return false;

  for (var i = 0; i < this.handles.length; i++)
    this.handles[i].close();
  this.handles = [];

  if (this.handle) {
    this.handle.close();
    this.handle = null;
  }
  this.closed = true;
  return true;
};

RoundRobinHandle.prototype.distribute = function(err, connection) {
  if (err) return;  // a failed accept leaves nothing to hand out
  this.handles.push(connection);
  var worker = this.free.shift();
  if (worker) this.handoff(worker);
};

RoundRobinHandle.prototype.handoff = function(worker) {
  if (this.all[worker.id] === undefined) return;  // the worker left

  var connection = this.handles.shift();
  if (connection === undefined) {
    this.free.push(worker);
    return;
  }

  var self = this;
  this.pending[worker.id] = connection;

  // Taken back by whichever comes first: the answer, a failed write or the worker's leaving.
  function takeBack() {
    if (self.pending[worker.id] !== connection) return false;
    delete self.pending[worker.id];
    return true;
  }

  sendHelper(worker.process, { act: 'newconn', key: this.key }, connection, function(reply) {
    if (!takeBack()) return;
    if (reply.accepted)
      connection.close();  // the worker holds its own copy
    else
      self.distribute(0, connection);  // the worker is closing its server
    self.handoff(worker);
  }, function() {
    if (takeBack()) self.distribute(0, connection);
  });
};


function masterInit() {
  var fork = require('child_process').fork;

  cluster.workers = {};
  cluster.settings = {};
  cluster.SCHED_NONE = SCHED_NONE;
  cluster.SCHED_RR = SCHED_RR;

  var policy = { none: SCHED_NONE, rr: SCHED_RR }[process.env.KESH_CLUSTER_SCHED_POLICY];
  cluster.schedulingPolicy = policy === undefined ? SCHED_RR : policy;

  var debugOption = /^(--debug|--debug-brk)(=\d+)?$/;
  var ids = 0;
  var handles = {};  // key -> SharedHandle or RoundRobinHandle
  var initialized = false;
  var intercom = new EventEmitter();  // 'disconnect' when the last worker is gone

  cluster.setupMaster = function(options) {
    var settings = {
      args: process.argv.slice(2),
      exec: process.argv[1],
      execArgv: process.execArgv,
      silent: false
    };
    settings = util._extend(settings, cluster.settings);
    settings = util._extend(settings, options || {});

    function has(prefix) {
      return settings.execArgv.some(function(arg) { return arg.indexOf(prefix) === 0; });
    }
    if (has('--prof') && !has('--logfile='))
      settings.execArgv = settings.execArgv.concat(['--logfile=v8-%p.log']);

    cluster.settings = settings;

    process.nextTick(function() {
      cluster.emit('setup', settings);
    });

    if (initialized) return;
    initialized = true;

    policy = cluster.schedulingPolicy;
    if (policy !== SCHED_NONE && policy !== SCHED_RR)
      throw new Error('Bad cluster.schedulingPolicy: ' + policy);

    // A master under a debugger already gave its workers debug options; otherwise the
    // debugger enabled later in the master is enabled in every worker too.
    var debugged = process.execArgv.some(function(arg) { return debugOption.test(arg); });
    if (debugged) return;

    process.on('internalMessage', function(message) {
      if (message === null || typeof message !== 'object' ||
          message.cmd !== 'KESH_DEBUG_ENABLED')
        return;
      Object.keys(cluster.workers).forEach(function(id) {
        var worker = cluster.workers[id];
        if (worker.state === 'online' || worker.state === 'listening')
          process._debugProcess(worker.process.pid);
        else
          worker.once('online', function() { process._debugProcess(this.process.pid); });
      });
    });
  };

  function createWorkerProcess(id, env) {
    var settings = cluster.settings;
    var workerEnv = util._extend(util._extend({}, process.env), env);
    workerEnv.KESH_UNIQUE_ID = '' + id;

    // Each worker's debugger gets a port of its own.
    var debugPort = process.debugPort + id;
    var hasDebugOption = false;
    var execArgv = [];
    settings.execArgv.forEach(function(arg) {
      var match = debugOption.exec(arg);
      if (match) {
        execArgv.push(match[1] + '=' + debugPort);
        hasDebugOption = true;
      } else if (arg.indexOf('--debug-port=') !== 0) {
        execArgv.push(arg);  // the master's own port would win over the worker's
      }
    });
    if (!hasDebugOption)
      execArgv.unshift('--debug-port=' + debugPort);

    return fork(settings.exec, settings.args, {
      env: workerEnv,
      silent: settings.silent,
      execArgv: execArgv,
      gid: settings.gid,
      uid: settings.uid
    });
  }

  function removeWorker(worker) {
    if (cluster.workers[worker.id] !== worker) return;
    delete cluster.workers[worker.id];

    if (Object.keys(cluster.workers).length === 0) {
      assert(Object.keys(handles).length === 0, 'Resource leak detected.');
      intercom.emit('disconnect');
    }
  }

  function removeHandlesForWorker(worker) {
    Object.keys(handles).forEach(function(key) {
      if (handles[key].remove(worker))
        delete handles[key];
    });
  }

  cluster.fork = function(env) {
    cluster.setupMaster();

    var id = ++ids;
    var worker = new Worker({ id: id, process: createWorkerProcess(id, env) });

    worker.on('message', function(message, handle) {
      cluster.emit('message', worker, message, handle);
    });

    worker.process.once('exit', function(exitCode, signalCode) {
      // Gone from the table once both the exit and the disconnect happened.
      if (!worker.isConnected()) removeWorker(worker);
      worker.suicide = !!worker.suicide;
      worker.state = 'dead';
      worker.emit('exit', exitCode, signalCode);
      cluster.emit('exit', worker, exitCode, signalCode);
    });

    worker.process.once('disconnect', function() {
      removeHandlesForWorker(worker);
      if (worker.isDead()) removeWorker(worker);
      worker.suicide = !!worker.suicide;
      worker.state = 'disconnected';
      worker.emit('disconnect');
      cluster.emit('disconnect', worker);
    });

    worker.process.on('internalMessage', internal(worker, onmessage));

    process.nextTick(function() {
      cluster.emit('fork', worker);
    });

    cluster.workers[worker.id] = worker;
    return worker;
  };

  cluster.disconnect = function(cb) {
    var ids = Object.keys(cluster.workers);
    if (ids.length === 0) {
      process.nextTick(function() { intercom.emit('disconnect'); });
    } else {
      ids.forEach(function(id) {
        var worker = cluster.workers[id];
        if (worker.isConnected()) worker.disconnect();
      });
    }
    if (cb) intercom.once('disconnect', cb);
  };

  function onmessage(message, handle) {
    var worker = this;
    switch (message.act) {
      case 'online': online(worker); break;
      case 'queryServer': queryServer(worker, message); break;
      case 'listening': listening(worker, message); break;
      case 'suicide': worker.suicide = true; break;
      case 'close': close(worker, message); break;
    }
  }

  function online(worker) {
    worker.state = 'online';
    worker.emit('online');
    cluster.emit('online', worker);
  }

  function queryServer(worker, message) {
    // A worker's second server on the same address asks with a higher index.
    var key = [message.address, message.port, message.addressType, message.fd,
               message.index].join(':');
    var handle = handles[key];

    if (handle === undefined) {
      var udp = message.addressType === 'udp4' || message.addressType === 'udp6';
      var Handle = policy === SCHED_RR && !udp ? RoundRobinHandle : SharedHandle;
      handle = handles[key] = new Handle(key, message.address, message.port,
                                         message.addressType, message.backlog, message.fd);
    }

    if (!handle.data) handle.data = message.data;

    handle.add(worker, function(errno, reply, rawHandle) {
      // A failed handle is dropped so that a later request tries again.
      if (errno && handles[key] === handle) delete handles[key];
      if (!worker.isConnected()) return;
      reply = util._extend({ errno: errno, key: key, ack: message.seq, data: handle.data },
                           reply);
      sendHelper(worker.process, reply, rawHandle);
    });
  }

  function listening(worker, message) {
    var info = {
      addressType: message.addressType,
      address: message.address,
      port: message.port,
      fd: message.fd
    };
    worker.state = 'listening';
    worker.emit('listening', info);
    cluster.emit('listening', worker, info);
  }

  function close(worker, message) {
    var handle = handles[message.key];
    if (handle && handle.remove(worker))
      delete handles[message.key];
  }

  Worker.prototype.disconnect = function() {
    this.suicide = true;
    if (this.isConnected())
      sendHelper(this.process, { act: 'disconnect' }, null);
  };

  Worker.prototype.destroy = function(signal) {
    signal = signal || 'SIGTERM';
    var proc = this.process;

    if (this.isConnected()) {
      this.once('disconnect', function() { proc.kill(signal); });
      this.disconnect();
      // A worker that no longer reads its channel is killed all the same: at once when the
      // channel waits for it to take a handle, since until then it would not close.
      proc.disconnect();
      if (proc._handleQueue) proc.kill(signal);
      return;
    }

    proc.kill(signal);
  };
}


function workerInit() {
  var handles = {};  // key -> the listening handle this worker holds
  var asked = {};    // keys asked for and not closed yet

  cluster._setupWorker = function() {
    var worker = cluster.worker = new Worker({
      id: +process.env.KESH_UNIQUE_ID | 0,
      process: process,
      state: 'online'
    });

    // Without a master there is nothing left to do.
    process.once('disconnect', function() {
      worker.emit('disconnect');
      if (!worker.suicide) process.exit(0);
    });

    process.on('internalMessage', internal(worker, onmessage));
    send({ act: 'online' });

    function onmessage(message, handle) {
      if (message.act === 'newconn')
        onconnection(message, handle);
      else if (message.act === 'disconnect')
        worker.disconnect();
    }
  };

  function send(message, onreply) {
    sendHelper(process, message, null, onreply);
  }

  // Asked by the network and UDP modules in place of listening or binding themselves.
  cluster._getServer = function(obj, address, port, addressType, fd, cb) {
    var base = [address, port, addressType, fd].join(':');
    var index = 0;
    while (asked[base + ':' + index]) index++;
    var ownKey = base + ':' + index;
    asked[ownKey] = true;

    var message = {
      act: 'queryServer',
      address: address,
      port: port,
      addressType: addressType,
      fd: fd,
      index: index,
      data: obj._getServerData ? obj._getServerData() : null
    };

    send(message, function(reply, handle) {
      if (obj._setServerData) obj._setServerData(reply.data);
      if (reply.errno)
        delete asked[ownKey];
      else
        obj.once('listening', onlistening);

      if (handle)
        shared(reply, handle, ownKey, cb);
      else
        rr(reply, ownKey, cb);
    });

    function onlistening() {
      cluster.worker.state = 'listening';
      var actual = obj.address();
      send({
        act: 'listening',
        address: address,
        port: actual && actual.port || port,
        addressType: addressType,
        fd: fd
      });
    }
  };

  function forget(key, ownKey) {
    delete handles[key];
    delete asked[ownKey];
  }

  function shared(reply, handle, ownKey, cb) {
    var key = reply.key;
    var close = handle.close;
    handle.close = function() {
      forget(key, ownKey);
      return close.apply(this, arguments);
    };
    if (!reply.errno) handles[key] = handle;
    cb(reply.errno, handle);
  }

  // Connections come from the master, so the server's handle only stands in for a real one.
  function rr(reply, ownKey, cb) {
    if (reply.errno) return cb(reply.errno, null);

    var key = reply.key;
    var closed = false;
    var handle = {
      listen: function() { return 0; },
      close: function(callback) {
        if (!closed) {
          closed = true;
          send({ act: 'close', key: key });
          forget(key, ownKey);
        }
        if (typeof callback === 'function') process.nextTick(callback);
      },
      ref: function() {},
      unref: function() {}
    };
    if (reply.sockname) {
      handle.getsockname = function(out) {
        if (!closed) util._extend(out, reply.sockname);
        return 0;
      };
    }

    handles[key] = handle;
    cb(0, handle);
  }

  function onconnection(message, connection) {
    var server = handles[message.key];
    var accepted = server !== undefined;
    send({ ack: message.seq, accepted: accepted });
    if (accepted)
      server.onconnection(0, connection);
    else
      connection.close();  // the master hands it to another worker
  }

  Worker.prototype.disconnect = function() {
    this.suicide = true;
    Object.keys(handles).forEach(function(key) {
      handles[key].close();
    });
    if (process.connected) process.disconnect();
  };

  Worker.prototype.destroy = function() {
    this.suicide = true;
    if (!process.connected) process.exit(0);

    send({ act: 'suicide' });
    process.once('disconnect', function() { process.exit(0); });
    process.disconnect();
  };
}
