'use strict';

// The HTTP/1.x server: a network server that parses every connection's requests, answers
// pipelined requests strictly in order, handles 100-continue, upgrades and CONNECT, and
// closes idle connections.

var util = require('util');
var net = require('net');
var EventEmitter = require('events');
var HTTPParser = process.binding('http_parser').HTTPParser;
var assert = require('assert').ok;

var common = require('_http_common');
var parsers = common.parsers;
var freeParser = common.freeParser;
var debug = common.debug;
var CRLF = common.CRLF;
var continueExpression = common.continueExpression;
var chunkExpression = common.chunkExpression;
var httpSocketSetup = common.httpSocketSetup;

var outgoing = require('_http_outgoing');
var OutgoingMessage = outgoing.OutgoingMessage;
var cleanHeaderValue = outgoing._cleanHeaderValue;

var STATUS_CODES = exports.STATUS_CODES = {
  100: 'Continue',
  101: 'Switching Protocols',
  102: 'Processing',
  200: 'OK',
  201: 'Created',
  202: 'Accepted',
  203: 'Non-Authoritative Information',
  204: 'No Content',
  205: 'Reset Content',
  206: 'Partial Content',
  207: 'Multi-Status',
  300: 'Multiple Choices',
  301: 'Moved Permanently',
  302: 'Moved Temporarily',
  303: 'See Other',
  304: 'Not Modified',
  305: 'Use Proxy',
  307: 'Temporary Redirect',
  308: 'Permanent Redirect',
  400: 'Bad Request',
  401: 'Unauthorized',
  402: 'Payment Required',
  403: 'Forbidden',
  404: 'Not Found',
  405: 'Method Not Allowed',
  406: 'Not Acceptable',
  407: 'Proxy Authentication Required',
  408: 'Request Time-out',
  409: 'Conflict',
  410: 'Gone',
  411: 'Length Required',
  412: 'Precondition Failed',
  413: 'Request Entity Too Large',
  414: 'Request-URI Too Large',
  415: 'Unsupported Media Type',
  416: 'Requested Range Not Satisfiable',
  417: 'Expectation Failed',
  418: 'I\'m a teapot',
  422: 'Unprocessable Entity',
  423: 'Locked',
  424: 'Failed Dependency',
  425: 'Unordered Collection',
  426: 'Upgrade Required',
  428: 'Precondition Required',
  429: 'Too Many Requests',
  431: 'Request Header Fields Too Large',
  500: 'Internal Server Error',
  501: 'Not Implemented',
  502: 'Bad Gateway',
  503: 'Service Unavailable',
  504: 'Gateway Time-out',
  505: 'HTTP Version Not Supported',
  506: 'Variant Also Negotiates',
  507: 'Insufficient Storage',
  509: 'Bandwidth Limit Exceeded',
  510: 'Not Extended',
  511: 'Network Authentication Required'
};


function ServerResponse(req) {
  OutgoingMessage.call(this);

  if (req.method === 'HEAD') this._hasBody = false;

  if (req.httpVersionMajor < 1 || req.httpVersionMinor < 1) {
    this.useChunkedEncodingByDefault = chunkExpression.test(req.headers.te);
    this.shouldKeepAlive = false;
  }
}
util.inherits(ServerResponse, OutgoingMessage);

exports.ServerResponse = ServerResponse;

ServerResponse.prototype.statusCode = 200;
ServerResponse.prototype.sendDate = true;
ServerResponse.prototype.statusMessage = undefined;

function onServerResponseClose() {
  // The socket's current message, which need not be the response that added this listener.
  if (this._httpMessage) this._httpMessage.emit('close');
}

ServerResponse.prototype.assignSocket = function(socket) {
  assert(!socket._httpMessage);
  socket._httpMessage = this;
  // One listener serves all the responses of a connection: adding and removing one for
  // each response would cost more than the rest of its bookkeeping.
  // The flag is the HTTP connection's, when the socket has one.
  var holder = socket._httpConnection === undefined ? socket : socket._httpConnection;
  if (holder._responseCloseRelay !== true) {
    holder._responseCloseRelay = true;
    socket.on('close', onServerResponseClose);
  }
  this.socket = socket;
  this.connection = socket;
  this.emit('socket', socket);
  this._flush();
};

ServerResponse.prototype.detachSocket = function(socket) {
  assert(socket._httpMessage === this);
  socket._httpMessage = null;
  this.socket = this.connection = null;
};

ServerResponse.prototype.writeContinue = function(cb) {
  this._writeRaw('HTTP/1.1 100 Continue' + CRLF + CRLF, 'ascii', cb);
  this._sent100 = true;
};

ServerResponse.prototype._implicitHeader = function() {
  this.writeHead(this.statusCode);
};

// The status line last rendered for each code, with its phrase: most responses reuse it.
function StatusLine(message, line) {
  this.message = message;
  this.line = line;
}
var statusLines = {};

function renderStatusLine(code, message) {
  var entry = statusLines[code];
  if (entry !== undefined && entry.message === message) return entry.line;
  var line = 'HTTP/1.1 ' + code + ' ' + cleanHeaderValue('statusMessage', message) + CRLF;
  if (typeof message === 'string') statusLines[code] = new StatusLine(message, line);
  return line;
}

ServerResponse.prototype.writeHead = function(statusCode, reason, obj) {
  var headers;

  // Only a three-digit number goes into the status line.
  var code = +statusCode;
  if (!(code >= 100 && code <= 999) || code !== Math.floor(code))
    throw new RangeError('Invalid status code: ' + statusCode);
  statusCode = code;

  if (typeof reason === 'string') {
    this.statusMessage = reason;
  } else {
    this.statusMessage = this.statusMessage || STATUS_CODES[statusCode] || 'unknown';
    obj = reason;
  }
  this.statusCode = statusCode;

  if (this._headers) {
    // Headers given here join those set one by one.
    if (obj) {
      var keys = Object.keys(obj);
      for (var i = 0; i < keys.length; i++) {
        var k = keys[i];
        if (k) this.setHeader(k, obj[k]);
      }
    }
    headers = this._renderHeaders();
  } else {
    headers = obj;
  }

  var statusLine = renderStatusLine(statusCode, this.statusMessage);

  if (statusCode === 204 || statusCode === 304 ||
      (100 <= statusCode && statusCode <= 199)) {
    // These responses never have a body.
    this._hasBody = false;
  }

  // The client may already be sending the body it was waiting to send.
  if (this._expect_continue && !this._sent100) {
    this.shouldKeepAlive = false;
  }

  this._storeHeader(statusLine, headers);
};

ServerResponse.prototype.writeHeader = function() {
  this.writeHead.apply(this, arguments);
};


function Server(requestListener) {
  if (!(this instanceof Server)) return new Server(requestListener);
  net.Server.call(this, { allowHalfOpen: true });

  if (requestListener) {
    this.addListener('request', requestListener);
  }

  this.httpAllowHalfOpen = false;

  this.addListener('connection', connectionListener);

  this.addListener('clientError', destroyOnClientError);

  this.timeout = 2 * 60 * 1000;
}
util.inherits(Server, net.Server);


Server.prototype.setTimeout = function(msecs, callback) {
  this.timeout = msecs;
  if (callback)
    this.on('timeout', callback);
};


exports.Server = Server;

function destroyOnClientError(err, conn) {
  conn.destroy(err);
}

// Whether a listener other than the server's own takes client errors.
function clientErrorListened(server) {
  var listeners = server.listeners('clientError');
  return listeners.length > 1 ||
         (listeners.length === 1 && listeners[0] !== destroyOnClientError);
}

var badRequest = 'HTTP/1.1 400 Bad Request' + CRLF + 'Connection: close' + CRLF + CRLF;
var headerTooLarge = 'HTTP/1.1 431 Request Header Fields Too Large' + CRLF +
                     'Connection: close' + CRLF + CRLF;


// Requests of one connection that may wait for their responses before reading stops.
var kMaxPendingRequests = 64;


// What the server keeps of one connection. Its handlers are shared functions that find it
// through the socket, so that an idle connection costs one object rather than a closure
// per handler.
function Connection(server, parser) {
  this.server = server;
  this.parser = parser;
  // Requests whose responses are not finished, oldest first (see pendingRequests).
  this.incoming = null;
  // The socket's 'close' is relayed to its current response (see assignSocket).
  this._responseCloseRelay = false;
}
// What only some connections change. An idle connection keeps its object for as long as it
// is open: four fields fit in the object itself.
// Responses waiting for the socket, made for pipelined requests.
Connection.prototype.outgoing = null;
// The error of malformed input, reported once the requests before it are answered.
Connection.prototype.parseError = null;
// The request cut by the error had its answer begun: nothing else can follow it.
Connection.prototype.cutAnswerBegun = false;

// The requests waiting for their responses are none (null), one (the request itself) or
// more (an array): most connections have one at a time, and need no array for it.
function pendingRequests(conn) {
  var queue = conn.incoming;
  return queue === null ? 0 : Array.isArray(queue) ? queue.length : 1;
}

function addPendingRequest(conn, req) {
  var queue = conn.incoming;
  if (queue === null) conn.incoming = req;
  else if (Array.isArray(queue)) queue.push(req);
  else conn.incoming = [queue, req];
}

function firstPendingRequest(conn) {
  var queue = conn.incoming;
  return Array.isArray(queue) ? queue[0] : queue;
}

function lastPendingRequest(conn) {
  var queue = conn.incoming;
  return Array.isArray(queue) ? queue[queue.length - 1] : queue;
}

// Takes the first (or the last) request out.
function takePendingRequest(conn, last) {
  var queue = conn.incoming;
  if (!Array.isArray(queue)) {
    conn.incoming = null;
    return queue;
  }
  var req = last ? queue.pop() : queue.shift();
  if (queue.length === 0) conn.incoming = null;
  return req;
}

function waitingResponses(conn) {
  return conn.outgoing === null ? 0 : conn.outgoing.length;
}

function abortIncoming(conn) {
  while (conn.incoming !== null) {
    var req = takePendingRequest(conn, false);
    req.emit('aborted');
    req.emit('close');
  }
}

function onClose(conn, socket) {
  debug('server socket close');
  if (conn.parser) {
    freeParser(conn.parser, null, socket);
    conn.parser = null;
  }
  abortIncoming(conn);
}

function onTimeout(conn, socket) {
  var req = socket.parser && socket.parser.incoming;
  var reqTimeout = req && !req.complete && req.emit('timeout', socket);
  var res = socket._httpMessage;
  var resTimeout = res && res.emit('timeout', socket);
  var serverTimeout = conn.server.emit('timeout', socket);

  // Nobody else took care of it.
  if (!reqTimeout && !resTimeout && !serverTimeout)
    socket.destroy();
}

function onError(conn, socket, e) {
  // A parse error passed on to destroy comes back here: it was reported already.
  if (e !== conn.parseError)
    conn.server.emit('clientError', e, socket);
}

function onParseError(conn, socket, err) {
  debug('parse error');
  conn.parseError = err;
  // What follows the error is read and dropped.
  conn.listeners.stopReading(socket);

  // A request cut by the error is not answered: the error answers it.
  var req = conn.parser.incoming;
  if (req && !req.complete && lastPendingRequest(conn) === req) {
    takePendingRequest(conn, true);
    // Its response waits in line, or has the socket.
    var outgoing = conn.outgoing;
    var current = socket._httpMessage;
    if (outgoing !== null && outgoing.length && outgoing[outgoing.length - 1]._request === req) {
      outgoing.pop();
    } else if (current && current._request === req) {
      conn.cutAnswerBegun = !!current._header;
      current.detachSocket(socket);
    }
    req.emit('aborted');
    req.emit('close');
  }
  if (pendingRequests(conn) === 0) afterParsedAnswered(conn, socket);
}

// Everything handed to the socket is written before the error is reported.
function afterParsedAnswered(conn, socket) {
  if (!socket.writable) return reportParseError(conn, socket);
  socket.write('', function() { reportParseError(conn, socket); });
}

function reportParseError(conn, socket) {
  var parseError = conn.parseError;
  if (clientErrorListened(conn.server)) {
    conn.server.emit('clientError', parseError, socket);
  } else if (socket.writable) {
    if (!conn.cutAnswerBegun)
      socket.write(parseError.code === 'HPE_HEADER_OVERFLOW' ? headerTooLarge : badRequest);
    socket.destroySoon();
  }
  // Otherwise the socket is closing already, after the last response.
}

function onData(conn, socket, d) {
  var parser = conn.parser;
  if (!parser) return;
  debug('SERVER socketOnData %d', d.length);
  var ret = parser.execute(d);
  if (ret instanceof Error) {
    onParseError(conn, socket, ret);
  } else if (parser.incoming && parser.incoming.upgrade) {
    // Upgrade or CONNECT: the socket leaves HTTP.
    var bytesParsed = ret;
    var req = parser.incoming;
    var server = conn.server;
    debug('SERVER upgrade or connect', req.method);

    conn.listeners.leave(socket);
    parser.finish();
    freeParser(parser, req, null);
    conn.parser = null;

    var eventName = req.method === 'CONNECT' ? 'connect' : 'upgrade';
    if (EventEmitter.listenerCount(server, eventName) > 0) {
      debug('SERVER have listener for %s', eventName);
      var bodyHead = d.slice(bytesParsed, d.length);

      // Neither flowing nor paused: the new owner decides.
      socket._readableState.flowing = null;
      server.emit(eventName, req, socket, bodyHead);
    } else {
      socket.destroy();
    }
    return;
  }

  // A finished exchange does not stay with the connection while it waits for the next one.
  var last = parser.incoming;
  if (last !== null && last.complete && pendingRequests(conn) === 0) parser.incoming = null;

  if (socket._paused && socket.parser) {
    // Paused while this chunk was parsed; the parser stops only now that it is done.
    debug('pause parser');
    socket.parser.pause();
  }
}

function onEnd(conn, socket) {
  var ret = conn.parser ? conn.parser.finish() : undefined;

  if (ret instanceof Error) {
    onParseError(conn, socket, ret);
    return;
  }

  if (!conn.server.httpAllowHalfOpen) {
    abortIncoming(conn);
    if (socket.writable) socket.end();
  } else if (waitingResponses(conn)) {
    conn.outgoing[conn.outgoing.length - 1]._last = true;
  } else if (socket._httpMessage) {
    socket._httpMessage._last = true;
  } else {
    if (socket.writable) socket.end();
  }
}

function onDrain(conn, socket) {
  // Responses caught up: read requests again.
  if (socket._paused) {
    socket._paused = false;
    if (socket.parser) socket.parser.resume();
    socket.resume();
  }
}

function onIncoming(conn, socket, req, shouldKeepAlive) {
  addPendingRequest(conn, req);

  // While responses back up, or too many requests wait for theirs, stop reading so that
  // a flood of pipelined requests does not pile up unanswered.
  if (!socket._paused) {
    var needPause = socket._writableState.needDrain ||
                    pendingRequests(conn) > kMaxPendingRequests;
    if (needPause) {
      socket._paused = true;
      // The parser pauses after execute: the current chunk may hold more.
      socket.pause();
    }
  }

  var res = new ServerResponse(req);

  res.shouldKeepAlive = shouldKeepAlive;
  res._connectionState = conn;
  res._request = req;

  if (socket._httpMessage) {
    // An earlier response still owns the socket.
    if (conn.outgoing === null) conn.outgoing = [];
    conn.outgoing.push(res);
  } else {
    res.assignSocket(socket);
  }

  addFinishListener(res, resOnFinish);

  var server = conn.server;
  if (req.headers.expect !== undefined &&
      (req.httpVersionMajor === 1 && req.httpVersionMinor === 1) &&
      continueExpression.test(req.headers.expect)) {
    res._expect_continue = true;
    if (EventEmitter.listenerCount(server, 'checkContinue') > 0) {
      server.emit('checkContinue', req, res);
    } else {
      res.writeContinue();
      emitRequest(server, req, res);
    }
  } else {
    emitRequest(server, req, res);
  }
  return false;
}

// The response's 'prefinish' listener: the next request in line may go on.
function resOnFinish() {
  var res = this;
  var conn = res._connectionState;
  var req = res._request;
  var socket = res.socket;
  // Aborted requests have left the queue already.
  assert(conn.incoming === null || firstPendingRequest(conn) === req);

  takePendingRequest(conn, false);
  if (pendingRequests(conn) <= kMaxPendingRequests >> 1 && !socket._writableState.needDrain)
    onDrain(conn, socket);

  // A body nobody reads is read and thrown away, so that the next request can come.
  if (!req._consuming && !req._readableState.resumeScheduled)
    req._dump();

  res.detachSocket(socket);
  if (req.complete && conn.parser && conn.parser.incoming === req) conn.parser.incoming = null;

  if (res._last) {
    socket.destroySoon();
  } else {
    // The next response in line gets the socket.
    var m = conn.outgoing === null ? undefined : conn.outgoing.shift();
    if (m) {
      m.assignSocket(socket);
    }
  }

  if (conn.parseError && conn.incoming === null) afterParsedAnswered(conn, socket);
}


// The socket listeners of a connection, in the order they are added. The shared set finds
// the connection through the socket; a socket that another HTTP connection had before
// (handed over after an upgrade) gets listeners of its own, as the earlier connection's
// remaining ones must still find theirs.
function Listeners(timeout, error, close, end, data, drain) {
  this.timeout = timeout;
  this.error = error;
  this.close = close;
  this.end = end;
  this.data = data;
  this.drain = drain;
}

Listeners.prototype.add = function(socket) {
  socket.on('timeout', this.timeout);
  socket.addListener('error', this.error);
  socket.addListener('close', this.close);
  socket.on('end', this.end);
  socket.on('data', this.data);
  socket.on('drain', this.drain);
};

Listeners.prototype.stopReading = function(socket) {
  socket.removeListener('data', this.data);
  socket.removeListener('end', this.end);
};

Listeners.prototype.leave = function(socket) {
  socket.removeListener('data', this.data);
  socket.removeListener('end', this.end);
  socket.removeListener('close', this.close);
};

var sharedListeners = new Listeners(
    function() { onTimeout(this._httpConnection, this); },
    function(e) { onError(this._httpConnection, this, e); },
    function() { onClose(this._httpConnection, this); },
    function() { onEnd(this._httpConnection, this); },
    function(d) { onData(this._httpConnection, this, d); },
    function() { onDrain(this._httpConnection, this); });

Connection.prototype.listeners = sharedListeners;

function sharedParserOnIncoming(req, shouldKeepAlive) {
  return onIncoming(this.socket._httpConnection, this.socket, req, shouldKeepAlive);
}

function listenersOf(conn) {
  return new Listeners(
      function() { onTimeout(conn, this); },
      function(e) { onError(conn, this, e); },
      function() { onClose(conn, this); },
      function() { onEnd(conn, this); },
      function(d) { onData(conn, this, d); },
      function() { onDrain(conn, this); });
}


function connectionListener(socket) {
  debug('SERVER new http connection');

  httpSocketSetup(socket);

  if (this.timeout)
    socket.setTimeout(this.timeout);

  var parser = parsers.alloc();
  parser.reinitialize(HTTPParser.REQUEST);
  parser.socket = socket;
  socket.parser = parser;
  parser.incoming = null;

  if (typeof this.maxHeadersCount === 'number') {
    parser.maxHeaderPairs = this.maxHeadersCount << 1;
  } else {
    // Pooled parsers may come with another connection's limit.
    parser.maxHeaderPairs = 2000;
  }

  var conn = new Connection(this, parser);
  if (socket._httpConnection === undefined) {
    socket._httpConnection = conn;
    parser.onIncoming = sharedParserOnIncoming;
  } else {
    conn.listeners = listenersOf(conn);
    parser.onIncoming = function(req, shouldKeepAlive) {
      return onIncoming(conn, this.socket, req, shouldKeepAlive);
    };
  }
  conn.listeners.add(socket);
  // Unset reads as not paused.
  if (socket._paused) socket._paused = false;
}

// The response was just made: its 'prefinish' listener is stored from a site that only sees
// responses, and the lone 'request' listener called from a site of its own.
function addFinishListener(res, listener) {
  if (!EventEmitter._addFirstListener(res, 'prefinish', listener)) res.on('prefinish', listener);
}

function emitRequest(server, req, res) {
  var handler = EventEmitter._loneListener(server, 'request');
  if (handler === null) return server.emit('request', req, res);
  handler.call(server, req, res);
}
exports._connectionListener = connectionListener;
