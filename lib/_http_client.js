'use strict';

// Outgoing requests: renders and sends the request, takes a socket from an agent (or opens
// one), parses the response into an IncomingMessage and handles 100 Continue, upgrades,
// CONNECT, hang-ups and timeouts.

var util = require('util');
var net = require('net');
var EventEmitter = require('events');
var HTTPParser = process.binding('http_parser').HTTPParser;
var assert = require('assert').ok;

var common = require('_http_common');
var httpSocketSetup = common.httpSocketSetup;
var parsers = common.parsers;
var freeParser = common.freeParser;
var debug = common.debug;

var outgoing = require('_http_outgoing');
var OutgoingMessage = outgoing.OutgoingMessage;
var isHttpToken = outgoing._isHttpToken;

var Agent = require('_http_agent');

// Spaces and control characters would end the request target early or start new lines;
// characters above U+00FF would turn into other bytes.
var unsafePathExpression = /[\u0000-\u0020\u0100-\uffff]/;


// Loaded by the first request: a process that only serves never needs it.
var url = null;
function urlModule() {
  return url || (url = require('url'));
}

// (options or URL or string, [options], [cb])
function ClientRequest(input, options, cb) {
  var self = this;
  OutgoingMessage.call(self);

  if (typeof options === 'function') {
    cb = options;
    options = null;
  }
  if (typeof input === 'string') {
    input = urlModule().parse(input);
  } else if (input instanceof urlModule().URL) {
    input = url.urlToHttpOptions(input);
  } else {
    input = util._extend({}, input);
  }
  // Options given beside a URL win over its parts.
  options = options ? util._extend(input, options) : input;

  var agent = options.agent;
  var defaultAgent = options._defaultAgent || Agent.globalAgent;
  if (agent === false) {
    agent = new defaultAgent.constructor();
  } else if ((agent === null || agent === undefined) &&
             typeof options.createConnection !== 'function') {
    agent = defaultAgent;
  }
  self.agent = agent;

  var protocol = options.protocol || defaultAgent.protocol;
  var expectedProtocol = defaultAgent.protocol;
  if (self.agent && self.agent.protocol)
    expectedProtocol = self.agent.protocol;

  if (options.path && unsafePathExpression.test(options.path)) {
    throw new TypeError('Request path contains unescaped characters.');
  } else if (protocol !== expectedProtocol) {
    throw new Error('Protocol "' + protocol + '" not supported. ' +
                    'Expected "' + expectedProtocol + '".');
  }

  var defaultPort = options.defaultPort || self.agent && self.agent.defaultPort;

  var port = options.port = options.port || defaultPort || 80;
  var host = options.host = options.hostname || options.host || 'localhost';

  var setHost = options.setHost === undefined;

  self.socketPath = options.socketPath;

  var method = self.method = (options.method || 'GET').toUpperCase();
  if (!isHttpToken(method))
    throw new TypeError('Method must be a valid HTTP token ["' + method + '"]');
  self.path = options.path || '/';
  if (cb) {
    self.once('response', cb);
  }

  if (!Array.isArray(options.headers)) {
    if (options.headers) {
      var keys = Object.keys(options.headers);
      for (var i = 0, l = keys.length; i < l; i++) {
        var key = keys[i];
        self.setHeader(key, options.headers[key]);
      }
    }
    if (host && !this.getHeader('host') && setHost) {
      var hostHeader = host;
      if (port && +port !== defaultPort) {
        hostHeader += ':' + port;
      }
      this.setHeader('Host', hostHeader);
    }
  }

  if (options.auth && !this.getHeader('Authorization')) {
    this.setHeader('Authorization', 'Basic ' +
                   new Buffer(options.auth).toString('base64'));
  }

  if (method === 'GET' ||
      method === 'HEAD' ||
      method === 'DELETE' ||
      method === 'OPTIONS' ||
      method === 'CONNECT') {
    self.useChunkedEncodingByDefault = false;
  } else {
    self.useChunkedEncodingByDefault = true;
  }

  // Keep-alive only through an agent that can ever reuse the socket: a pool without
  // keep-alive and without a socket limit never does. Decided before a head is rendered.
  if (!self.socketPath && self.agent &&
      (self.agent.keepAlive || Number.isFinite(self.agent.maxSockets))) {
    self._last = false;
    self.shouldKeepAlive = true;
  } else {
    self._last = true;
    self.shouldKeepAlive = false;
  }

  if (Array.isArray(options.headers)) {
    self._storeHeader(self.method + ' ' + self.path + ' HTTP/1.1\r\n',
                      options.headers);
  } else if (self.getHeader('expect')) {
    self._storeHeader(self.method + ' ' + self.path + ' HTTP/1.1\r\n',
                      self._renderHeaders());
  }

  var conn;
  if (self.socketPath) {
    var pathOptions = { path: self.socketPath };
    if (self.agent)
      conn = self.agent.createConnection(pathOptions);
    else
      conn = options.createConnection(pathOptions);
    self.onSocket(conn);
  } else if (self.agent) {
    self.agent.addRequest(self, options);
  } else {
    if (typeof options.createConnection === 'function') {
      conn = options.createConnection(options);
    } else {
      debug('CLIENT use net.createConnection', options);
      conn = net.createConnection(options);
    }
    self.onSocket(conn);
  }

  self._deferToConnect(null, null, function() {
    self._flush();
    self = null;
  });
}

util.inherits(ClientRequest, OutgoingMessage);

exports.ClientRequest = ClientRequest;

ClientRequest.prototype._implicitHeader = function() {
  this._storeHeader(this.method + ' ' + this.path + ' HTTP/1.1\r\n',
                    this._renderHeaders());
};

ClientRequest.prototype.abort = function() {
  // A truthy flag; the time helps when debugging.
  this.aborted = Date.now();

  // The rest of the response is of no interest.
  if (this.res)
    this.res._dump();
  else
    this.once('response', function(res) {
      res._dump();
    });

  // A request still waiting for a socket hands it back in onSocket.
  if (this.socket) {
    this.socket.destroy();
  }
};


function createHangUpError() {
  var error = new Error('socket hang up');
  error.code = 'ECONNRESET';
  return error;
}


function socketCloseListener() {
  var socket = this;
  var req = socket._httpMessage;
  debug('HTTP socket close');

  // A last chunk still buffered goes through socketOnData first.
  socket.read();

  // Taken now: socketOnData may have freed it.
  var parser = socket.parser;
  req.emit('close');
  if (req.res && req.res.readable) {
    // The connection went before the response ended.
    req.res.emit('aborted');
    var res = req.res;
    res.on('end', function() {
      res.emit('close');
    });
    res.push(null);
  } else if (!req.res && !req.socket._hadError) {
    // Closed before any response: the request learns it here.
    req.emit('error', createHangUpError());
    req.socket._hadError = true;
  }

  // Output that never made it to the socket is dropped (the shared empty queue is left alone).
  if (req.output && req.output.length)
    req.output.length = 0;
  if (req.outputEncodings && req.outputEncodings.length)
    req.outputEncodings.length = 0;
  if (req.outputCallbacks && req.outputCallbacks.length)
    req.outputCallbacks.length = 0;

  if (parser) {
    parser.finish();
    freeParser(parser, req, socket);
  }
}

function socketErrorListener(err) {
  var socket = this;
  var parser = socket.parser;
  var req = socket._httpMessage;
  debug('SOCKET ERROR');

  if (req) {
    req.emit('error', err);
    // Later errors of this socket must not reach the request a second time.
    req.socket._hadError = true;
  }

  // Whatever is buffered is parsed first.
  socket.read();

  if (parser) {
    parser.finish();
    freeParser(parser, req, socket);
  }
  socket.removeListener('data', socketOnData);
  socket.removeListener('end', socketOnEnd);
  socket.destroy();
}

function socketOnEnd() {
  var socket = this;
  var req = this._httpMessage;
  var parser = this.parser;

  if (!req.res && !req.socket._hadError) {
    // Ended before any response.
    req.emit('error', createHangUpError());
    req.socket._hadError = true;
  }
  if (parser) {
    parser.finish();
    freeParser(parser, req, socket);
  }
  socket.destroy();
}

function socketOnData(d) {
  var socket = this;
  var req = this._httpMessage;
  var parser = this.parser;

  assert(parser && parser.socket === socket);

  var ret = parser.execute(d);
  if (ret instanceof Error) {
    debug('parse error');
    socket.removeListener('data', socketOnData);
    socket.removeListener('end', socketOnEnd);
    freeParser(parser, req, socket);
    socket.destroy();
    req.emit('error', ret);
    req.socket._hadError = true;
  } else if (parser.incoming && parser.incoming.upgrade) {
    // Upgrade or CONNECT: the socket leaves HTTP.
    var bytesParsed = ret;
    var res = parser.incoming;
    req.res = res;

    socket.removeListener('data', socketOnData);
    socket.removeListener('end', socketOnEnd);
    parser.finish();

    var bodyHead = d.slice(bytesParsed, d.length);

    var eventName = req.method === 'CONNECT' ? 'connect' : 'upgrade';
    if (EventEmitter.listenerCount(req, eventName) > 0) {
      req.upgradeOrConnect = true;

      // The socket leaves the pool and the request.
      socket.emit('agentRemove');
      socket.removeListener('close', socketCloseListener);
      socket.removeListener('error', socketErrorListener);

      // Neither flowing nor paused: the new owner decides.
      socket._readableState.flowing = null;

      req.emit(eventName, res, socket, bodyHead);
      req.emit('close');
    } else {
      socket.destroy();
    }
    freeParser(parser, req, socket);
  } else if (parser.incoming && parser.incoming.complete &&
             // A 100 Continue is followed by the real response on the same parser.
             parser.incoming.statusCode !== 100) {
    socket.removeListener('data', socketOnData);
    socket.removeListener('end', socketOnEnd);
    freeParser(parser, req, socket);
  }
}


// The response head arrived. Returns true to skip its body, and 2 when nothing after the
// head is HTTP any more.
function parserOnIncomingClient(res, shouldKeepAlive) {
  var socket = this.socket;
  var req = socket._httpMessage;

  if (req.domain && !res.domain) {
    debug('setting "res.domain"');
    res.domain = req.domain;
  }

  debug('AGENT incoming response!');

  if (req.res) {
    // A second response to one request.
    socket.destroy();
    return;
  }
  req.res = res;

  // The tunnel starts right after the head of the answer to CONNECT.
  if (req.method === 'CONNECT') {
    res.upgrade = true;
    return 2;
  }

  // A response to HEAD may announce a length, but never has a body.
  var isHeadResponse = req.method === 'HEAD';
  debug('AGENT isHeadResponse', isHeadResponse);

  if (res.statusCode === 100) {
    // The real response follows.
    delete req.res;
    req.emit('continue');
    return true;
  }

  if (req.shouldKeepAlive && !shouldKeepAlive && !req.upgradeOrConnect) {
    // Keep-alive only when the server agrees.
    req.shouldKeepAlive = false;
  }

  req.res = res;
  res.req = req;

  // First, so that the socket is cleaned up whatever the user's listeners do.
  res.on('end', responseOnEnd);
  var handled = req.emit('response', res);

  // Nobody can read this body: throw it away, or the socket would stall.
  if (!handled)
    res._dump();

  return isHeadResponse;
}

function responseOnEnd() {
  var res = this;
  var req = res.req;
  var socket = req.socket;

  if (!req.shouldKeepAlive) {
    if (socket.writable) {
      debug('AGENT socket.destroySoon()');
      socket.destroySoon();
    }
    assert(!socket.writable);
  } else {
    debug('AGENT socket keep-alive');
    if (req.timeoutCb) {
      socket.setTimeout(0, req.timeoutCb);
      req.timeoutCb = null;
    }
    socket.removeListener('close', socketCloseListener);
    socket.removeListener('error', socketErrorListener);
    // After the user's 'end' listeners: the socket goes back to its pool, or closes when it
    // has none.
    process.nextTick(function() {
      if (EventEmitter.listenerCount(socket, 'free') > 0)
        socket.emit('free');
      else
        socket.destroySoon();
    });
  }
}

function tickOnSocket(req, socket) {
  var parser = parsers.alloc();
  req.socket = socket;
  req.connection = socket;
  parser.reinitialize(HTTPParser.RESPONSE);
  parser.socket = socket;
  parser.incoming = null;
  req.parser = parser;

  socket.parser = parser;
  socket._httpMessage = req;

  httpSocketSetup(socket);

  if (typeof req.maxHeadersCount === 'number') {
    parser.maxHeaderPairs = req.maxHeadersCount << 1;
  } else {
    // Pooled parsers may come with another request's limit.
    parser.maxHeaderPairs = 2000;
  }

  parser.onIncoming = parserOnIncomingClient;
  socket.on('error', socketErrorListener);
  socket.on('data', socketOnData);
  socket.on('end', socketOnEnd);
  socket.on('close', socketCloseListener);
  req.emit('socket', socket);
}

ClientRequest.prototype.onSocket = function(socket) {
  var req = this;

  process.nextTick(function() {
    if (req.aborted) {
      // Aborted while waiting: the socket goes back to its pool, or closes.
      if (EventEmitter.listenerCount(socket, 'free') > 0)
        socket.emit('free');
      else
        socket.destroy();
    } else {
      tickOnSocket(req, socket);
    }
  });
};

// Runs `method` of the socket with `arguments_` and then `cb`, once a socket is assigned
// and writable.
ClientRequest.prototype._deferToConnect = function(method, arguments_, cb) {
  var self = this;
  function run() {
    if (method)
      self.socket[method].apply(self.socket, arguments_);
    if (cb)
      cb();
  }
  function onSocket() {
    if (self.socket.writable) {
      run();
    } else {
      self.socket.once('connect', run);
    }
  }
  if (!self.socket) {
    self.once('socket', onSocket);
  } else {
    onSocket();
  }
};

ClientRequest.prototype.setTimeout = function(msecs, callback) {
  if (callback) this.once('timeout', callback);

  var self = this;
  function emitTimeout() {
    self.emit('timeout');
  }

  if (this.socket && this.socket.writable) {
    if (this.timeoutCb)
      this.socket.setTimeout(0, this.timeoutCb);
    this.timeoutCb = emitTimeout;
    this.socket.setTimeout(msecs, emitTimeout);
    return this;
  }

  // Kept so that the end of the response clears it.
  this.timeoutCb = emitTimeout;
  if (this.socket) {
    var sock = this.socket;
    this.socket.once('connect', function() {
      sock.setTimeout(msecs, emitTimeout);
    });
    return this;
  }

  this.once('socket', function(sock) {
    sock.setTimeout(msecs, emitTimeout);
  });

  return this;
};

ClientRequest.prototype.setNoDelay = function() {
  this._deferToConnect('setNoDelay', arguments);
};

ClientRequest.prototype.setSocketKeepAlive = function() {
  this._deferToConnect('setKeepAlive', arguments);
};

ClientRequest.prototype.clearTimeout = function(cb) {
  this.setTimeout(0, cb);
};
