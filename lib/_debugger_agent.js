'use strict';

// The debugger agent's script, run on the agent's own thread: it listens for debugger
// clients, frames the protocol messages for them and hands their commands to the runtime.

var net = require('net');
var util = require('util');
var Transform = require('stream').Transform;

var api = process._debugAPI;

exports.start = function start() {
  var cluster = require('cluster');
  cluster.isWorker = false;
  cluster.isMaster = true;

  var agent = new Agent();
  var listening = false;

  agent.on('error', function(err) {
    if (!listening) {
      agent.close();
      api.notifyListenFailed();
      return;
    }
    process._rawDebug(err.stack || err);
  });

  agent.listen(api.port, function() {
    listening = true;
    process._rawDebug('Debugger listening on port %d', agent.address().port);
    api.notifyListen();
  });

  // The loop must turn once for the server to start listening.
  setImmediate(function() {});

  api.onclose = function() {
    process.listeners('SIGWINCH').forEach(function(fn) {
      process.removeListener('SIGWINCH', fn);
    });
    agent.closeAll();
  };

  api.onmessage = function(message) {
    agent.clients.forEach(function(client) {
      client.send({}, message);
    });
  };
};

function Agent() {
  net.Server.call(this, this.onConnection);
  this.first = true;
  this.clients = [];
}
util.inherits(Agent, net.Server);

Agent.prototype.onConnection = function onConnection(socket) {
  var self = this;
  var client = new Client(this, socket);
  this.clients.push(client);
  api.notifyClients(this.clients.length);
  client.once('close', function() {
    var index = self.clients.indexOf(client);
    if (index === -1) return;
    self.clients.splice(index, 1);
    api.notifyClients(self.clients.length);
    // The last client gone: the program must not stay stopped for nobody.
    if (self.clients.length === 0 && !self.closing)
      api.sendCommand(JSON.stringify({ seq: 0, type: 'request', command: 'disconnect' }));
  });
};

Agent.prototype.notifyWait = function notifyWait() {
  if (this.first) api.notifyWait();
  this.first = false;
};

// Closes the server and every connection, so that nothing keeps the agent's loop alive.
Agent.prototype.closeAll = function closeAll() {
  this.closing = true;
  this.close();
  this.clients.slice().forEach(function(client) {
    client.destroy();
  });
};

function Client(agent, socket) {
  Transform.call(this, { readableObjectMode: true });

  this.agent = agent;
  this._socket = socket;
  this.state = 'headers';
  this.headers = {};
  this.buffer = new Buffer(0);
  this.destroyed = false;

  var self = this;
  socket.pipe(this);
  socket.on('error', function() {
    self.destroy();
  });
  socket.on('close', function() {
    self.destroy();
  });
  this.on('data', this.onCommand);

  this.send({
    Type: 'connect',
    'V8-Version': process.versions.v8,
    'Protocol-Version': 1,
    'Embedding-Host': 'kesh ' + process.version
  }, '');
}
util.inherits(Client, Transform);

Client.prototype.destroy = function destroy(msg) {
  if (this.destroyed) return;
  this.destroyed = true;
  if (msg) process._rawDebug(msg);
  this._socket.destroy();
  this.emit('close');
};

Client.prototype._transform = function _transform(data, enc, cb) {
  cb();
  this.buffer = this.buffer.length ? Buffer.concat([this.buffer, data]) : data;
  while (!this.destroyed && this._parse()) {}
};

var headerRe = /^([^:\s\r\n]+)\s*:\s*([^\s\r\n]+)\r\n/;

// Takes one header line or one body from the buffer; false when more input is needed.
Client.prototype._parse = function _parse() {
  if (this.state === 'headers') {
    var text = this.buffer.toString('binary');
    if (text.indexOf('\r\n') === -1) return false;
    if (text.slice(0, 2) === '\r\n') {
      this.buffer = this.buffer.slice(2);
      this.state = 'body';
      return true;
    }
    var match = text.match(headerRe);
    if (!match) {
      this.destroy('Expected header, but failed to parse it');
      return false;
    }
    this.headers[match[1].toLowerCase()] = match[2];
    this.buffer = this.buffer.slice(match[0].length);
    return true;
  }

  if (this.headers['content-length'] === undefined) {
    this.destroy('Expected content-length');
    return false;
  }
  var len = this.headers['content-length'] | 0;
  if (len < 0) {
    this.destroy('Expected content-length');
    return false;
  }
  if (this.buffer.length < len) return false;
  // The length counts bytes: the body is cut by bytes too, so that a body with characters of
  // several bytes does not swallow the start of the next message.
  this.push({ headers: this.headers, body: this.buffer.slice(0, len).toString('utf8') });
  this.state = 'headers';
  this.headers = {};
  this.buffer = this.buffer.slice(len);
  return true;
};

Client.prototype.onCommand = function onCommand(cmd) {
  api.sendCommand(cmd.body);
  this.agent.notifyWait();
};

Client.prototype.send = function send(headers, data) {
  if (this.destroyed) return;
  if (!data) data = '';
  var out = [];
  Object.keys(headers).forEach(function(key) {
    out.push(key + ': ' + headers[key]);
  });
  out.push('Content-Length: ' + Buffer.byteLength(data, 'utf8'), '');

  this._socket.cork();
  this._socket.write(out.join('\r\n') + '\r\n');
  if (data.length > 0) this._socket.write(data);
  this._socket.uncork();
};
