// A client of the debugger protocol for the tests: starts a program under the debugger on a
// free port, frames requests and collects responses and events.
'use strict';
var net = require('net');
var spawn = require('child_process').spawn;
var EventEmitter = require('events').EventEmitter;
var util = require('util');

// Calls back with a port that nothing listens on.
exports.freePort = function(cb) {
  var server = net.createServer();
  server.listen(0, '127.0.0.1', function() {
    var port = server.address().port;
    server.close(function() { cb(port); });
  });
};

// Starts `args` under the runtime with `debugFlag` (a function of the port) and calls back
// with the child once its agent listens. The child's output is kept in child.out/child.err.
exports.startProgram = function(debugFlag, args, cb) {
  exports.freePort(function(port) {
    var child = spawn(process.execPath, [debugFlag(port)].concat(args));
    child.port = port;
    child.out = '';
    child.err = '';
    var started = false;
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stdout.on('data', function(d) { child.out += d; child.emit('out'); });
    child.stderr.on('data', function(d) {
      child.err += d;
      if (!started && child.err.indexOf('Debugger listening on port ' + port) !== -1) {
        started = true;
        cb(child);
      }
    });
    child.on('exit', function(code) {
      child.exitCode = code;
      if (!started) throw new Error('the program ended before its agent listened: ' + child.err);
    });
  });
};

function Client(port) {
  EventEmitter.call(this);
  var self = this;
  this.seq = 1;
  this.pending = {};
  this.events = [];
  this.banner = null;
  this.buffer = new Buffer(0);
  this.socket = net.connect(port, '127.0.0.1');
  this.socket.on('data', function(data) {
    self.buffer = Buffer.concat([self.buffer, data]);
    self.parse();
  });
  this.socket.on('close', function() { self.emit('close'); });
  this.socket.on('error', function(e) { self.emit('error', e); });
}
util.inherits(Client, EventEmitter);
exports.Client = Client;

Client.prototype.parse = function() {
  for (;;) {
    var text = this.buffer.toString('binary');
    var end = text.indexOf('\r\n\r\n');
    if (end === -1) return;
    var headers = {};
    text.slice(0, end).split('\r\n').forEach(function(line) {
      var colon = line.indexOf(': ');
      headers[line.slice(0, colon)] = line.slice(colon + 2);
    });
    var length = +headers['Content-Length'];
    if (this.buffer.length < end + 4 + length) return;
    var body = this.buffer.slice(end + 4, end + 4 + length).toString('utf8');
    this.buffer = this.buffer.slice(end + 4 + length);
    if (headers.Type === 'connect') {
      this.banner = headers;
      this.emit('banner', headers);
      continue;
    }
    var message = JSON.parse(body);
    if (message.type === 'response' && this.pending[message.request_seq]) {
      var cb = this.pending[message.request_seq];
      delete this.pending[message.request_seq];
      cb(message);
    } else if (message.type === 'event') {
      this.events.push(message);
      this.emit('event', message);
      this.emit(message.event, message);
    } else {
      this.emit('response', message);
    }
  }
};

// Sends raw bytes, framed with the byte length of `body` unless `length` is given.
Client.prototype.sendRaw = function(body, length) {
  if (length === undefined) length = Buffer.byteLength(body);
  this.socket.write('Content-Length: ' + length + '\r\n\r\n' + body);
};

Client.prototype.request = function(command, args, cb) {
  var seq = this.seq++;
  this.pending[seq] = cb;
  var message = { seq: seq, type: 'request', command: command };
  if (args) message.arguments = args;
  this.sendRaw(JSON.stringify(message));
};

// Calls back with the next event named `name`, or one already received and not yet taken.
Client.prototype.waitEvent = function(name, cb) {
  for (var i = 0; i < this.events.length; i++) {
    if (this.events[i].event === name) {
      cb(this.events.splice(i, 1)[0]);
      return;
    }
  }
  var self = this;
  this.once(name, function(event) {
    self.events.splice(self.events.indexOf(event), 1);
    cb(event);
  });
};

// Runs `steps` (functions of (client, next)) in order, then `done`.
exports.series = function(client, steps, done) {
  var i = 0;
  (function next() {
    if (i === steps.length) return done && done();
    steps[i++](client, next);
  })();
};
