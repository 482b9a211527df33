'use strict';

// The base of the server's response and the client's request: renders the head, decides
// keep-alive and framing (content length, chunked, or until the connection closes), queues
// output until a socket is attached, and writes the head together with the first chunk.

var assert = require('assert').ok;
var EventEmitter = require('events');
var Stream = require('stream');
var timers = require('timers');
var util = require('util');

var common = require('_http_common');
var incoming = require('_http_incoming');
var lowerCase = incoming._lowerCase;
var NameCache = incoming._NameCache;

var CRLF = common.CRLF;
var chunkExpression = common.chunkExpression;
var debug = common.debug;

var connectionExpression = /Connection/i;
var transferEncodingExpression = /Transfer-Encoding/i;
var closeExpression = /close/i;
var contentLengthExpression = /Content-Length/i;
var dateExpression = /Date/i;
var expectExpression = /Expect/i;

// Line breaks, with the spaces and tabs that follow them, never reach the wire. Neither do
// characters above U+00FF: a head written one byte per character would turn them into
// other bytes, line breaks included.
var unsafeValueExpression = /[\r\n\u0100-\uffff]/;
var lineBreakRunExpression = /[\r\n]+[ \t]*/g;
var wideCharExpression = /[\u0100-\uffff]/;
var tokenExpression = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;

var automaticHeaders = {
  connection: true,
  'content-length': true,
  'transfer-encoding': true,
  date: true
};

var crlf_buf = new Buffer('\r\n');

var hasOwnProperty = Object.prototype.hasOwnProperty;


// The Date header line, recomputed at most once per second.
var dateLine;
function utcDateLine() {
  if (!dateLine) {
    var d = new Date();
    dateLine = 'Date: ' + d.toUTCString() + CRLF;
    timers.enroll(utcDateLine, 1000 - d.getMilliseconds());
    timers._unrefActive(utcDateLine);
  }
  return dateLine;
}
utcDateLine._onTimeout = function() {
  dateLine = undefined;
};


function checkHeaderValue(name, value) {
  if (wideCharExpression.test(value))
    throw new TypeError('Invalid character in header content ["' + name + '"]');
}


// The text of a header value, reason phrase or trailer value as it goes on the wire.
function cleanHeaderValue(name, value) {
  if (typeof value !== 'string')
    value = '' + value;
  if (unsafeValueExpression.test(value)) {
    value = value.replace(lineBreakRunExpression, '');
    checkHeaderValue(name, value);
  }
  return value;
}
exports._cleanHeaderValue = cleanHeaderValue;


function isHttpToken(name) {
  return typeof name === 'string' && tokenExpression.test(name);
}
exports._isHttpToken = isHttpToken;


function checkHeaderName(name) {
  if (!isHttpToken(name))
    throw new TypeError('Header name must be a valid HTTP token ["' + name + '"]');
}


// Encodings whose text cannot be joined with the ASCII head or frame digits in one string.
function isSeparateEncoding(encoding) {
  switch (encoding) {
    case 'hex':
    case 'base64':
    case 'ucs2':
    case 'ucs-2':
    case 'utf16le':
    case 'utf-16le':
      return true;
  }
  return false;
}


function OutgoingMessage() {
  Stream.call(this);

  this.writable = true;

  this.chunkedEncoding = false;
  this.shouldKeepAlive = true;

  this.finished = false;
  this._headerSent = false;

  this.socket = null;
  this.connection = null;
  this._header = null;
  this._headers = null;
}
util.inherits(OutgoingMessage, Stream);
// Most messages go out whole with a socket at hand and set no header one by one: their
// queues and name tables stay these shared empty ones, frozen so that nothing can fill them,
// until the first entry makes a message its own (ownOutput, ownNames).
var noOutput = Object.freeze([]);
var noNames = Object.freeze({});
// Writes waiting for the socket: data, encoding, callback.
OutgoingMessage.prototype.output = noOutput;
OutgoingMessage.prototype.outputEncodings = noOutput;
OutgoingMessage.prototype.outputCallbacks = noOutput;
// Automatic headers the user removed.
OutgoingMessage.prototype._removedHeader = noNames;
// Lower-case names of the headers set, as first given.
OutgoingMessage.prototype._headerNames = noNames;

function ownOutput(msg) {
  if (msg.output === noOutput) {
    msg.output = [];
    msg.outputEncodings = [];
    msg.outputCallbacks = [];
  }
}
// Settings that most messages keep as they start: an object that never changes them costs
// nothing to make.
// The connection closes after this message.
OutgoingMessage.prototype._last = false;
OutgoingMessage.prototype.useChunkedEncodingByDefault = true;
OutgoingMessage.prototype.sendDate = false;
OutgoingMessage.prototype._hasBody = true;
OutgoingMessage.prototype._trailer = '';
OutgoingMessage.prototype._hangupClose = false;

exports.OutgoingMessage = OutgoingMessage;


OutgoingMessage.prototype.setTimeout = function(msecs, callback) {
  if (callback)
    this.on('timeout', callback);

  if (!this.socket) {
    this.once('socket', function(socket) {
      socket.setTimeout(msecs);
    });
  } else {
    this.socket.setTimeout(msecs);
  }
};


OutgoingMessage.prototype.destroy = function(error) {
  if (this.socket) {
    this.socket.destroy(error);
  } else {
    this.once('socket', function(socket) {
      socket.destroy(error);
    });
  }
};


// The first send of a message carries the head.
OutgoingMessage.prototype._send = function(data, encoding, callback) {
  if (!this._headerSent) {
    if (typeof data === 'string' && !isSeparateEncoding(encoding)) {
      data = this._header + data;
    } else {
      ownOutput(this);
      this.output.unshift(this._header);
      this.outputEncodings.unshift('binary');
      this.outputCallbacks.unshift(null);
    }
    this._headerSent = true;
  }
  return this._writeRaw(data, encoding, callback);
};


OutgoingMessage.prototype._writeRaw = function(data, encoding, callback) {
  if (typeof encoding === 'function') {
    callback = encoding;
    encoding = null;
  }

  if (data.length === 0) {
    if (typeof callback === 'function')
      process.nextTick(callback);
    return true;
  }

  var conn = this.connection;
  if (conn && conn._httpMessage === this && conn.writable && !conn.destroyed) {
    // What was queued before the socket came goes first.
    while (this.output.length) {
      if (!conn.writable) {
        this._buffer(data, encoding, callback);
        return false;
      }
      var c = this.output.shift();
      var e = this.outputEncodings.shift();
      var cb = this.outputCallbacks.shift();
      conn.write(c, e, cb);
    }

    return conn.write(data, encoding, callback);
  } else if (conn && conn.destroyed) {
    // The socket's 'close' handling finishes the exchange.
    return false;
  } else {
    return this._buffer(data, encoding, callback);
  }
};


OutgoingMessage.prototype._buffer = function(data, encoding, callback) {
  ownOutput(this);
  this.output.push(data);
  this.outputEncodings.push(encoding);
  this.outputCallbacks.push(callback);
  return false;
};


// firstLine: the request or status line with its CRLF. headers: an object or an array of
// [name, value] pairs.
OutgoingMessage.prototype._storeHeader = function(firstLine, headers) {
  var state = {
    sentConnectionHeader: false,
    sentContentLengthHeader: false,
    sentTransferEncodingHeader: false,
    sentDateHeader: false,
    sentExpect: false,
    messageHeader: firstLine
  };

  if (headers) {
    if (Array.isArray(headers)) {
      forEachHeader(headers, storeHeaders, this, state);
    } else {
      // Own enumerable names in order, as Object.keys gives them, without making the array.
      for (var field in headers) {
        if (hasOwnProperty.call(headers, field))
          storeHeaders(this, state, field, headers[field]);
      }
    }
  }

  if (this.sendDate && !state.sentDateHeader) {
    state.messageHeader += utcDateLine();
  }

  // No body may follow these statuses, so there is no terminating chunk to tell where the
  // next message starts: close instead.
  var statusCode = this.statusCode;
  if ((statusCode === 204 || statusCode === 304) && this.chunkedEncoding === true) {
    debug('%d response should not use chunked encoding, closing connection.', statusCode);
    this.chunkedEncoding = false;
    this.shouldKeepAlive = false;
  }

  if (this._removedHeader.connection) {
    this._last = true;
    this.shouldKeepAlive = false;
  } else if (!state.sentConnectionHeader) {
    var shouldSendKeepAlive = this.shouldKeepAlive &&
        (state.sentContentLengthHeader || this.useChunkedEncodingByDefault || this.agent);
    if (shouldSendKeepAlive) {
      state.messageHeader += 'Connection: keep-alive\r\n';
    } else {
      this._last = true;
      state.messageHeader += 'Connection: close\r\n';
    }
  }

  if (!state.sentContentLengthHeader && !state.sentTransferEncodingHeader) {
    if (this._hasBody && !this._removedHeader['transfer-encoding']) {
      if (this.useChunkedEncodingByDefault) {
        state.messageHeader += 'Transfer-Encoding: chunked\r\n';
        this.chunkedEncoding = true;
      } else {
        this._last = true;
      }
    } else {
      // No terminating zero chunk either.
      this.chunkedEncoding = false;
    }
  }

  this._header = state.messageHeader + CRLF;
  this._headerSent = false;

  // An expectation is answered before the body: send the head now.
  if (state.sentExpect) this._send('');
};


// Calls fn(self, state, name, value) for each entry of an object or of an array of
// [name, value] pairs.
function forEachHeader(headers, fn, self, state) {
  var keys = Object.keys(headers);
  var isArray = Array.isArray(headers);
  for (var i = 0, l = keys.length; i < l; i++) {
    var key = keys[i];
    if (isArray)
      fn(self, state, headers[key][0], headers[key][1]);
    else
      fn(self, state, key, headers[key]);
  }
}


// An array value is one line per element.
function storeHeaders(self, state, field, value) {
  if (Array.isArray(value)) {
    for (var j = 0; j < value.length; j++)
      storeHeader(self, state, field, value[j]);
  } else {
    storeHeader(self, state, field, value);
  }
}


// What a header name says about the message, by substring tests in this order.
var kOtherName = 1, kConnection = 2, kTransferEncoding = 3, kContentLength = 4, kDate = 5,
    kExpect = 6;

function classifyName(field) {
  checkHeaderName(field);
  if (connectionExpression.test(field)) return kConnection;
  if (transferEncodingExpression.test(field)) return kTransferEncoding;
  if (contentLengthExpression.test(field)) return kContentLength;
  if (dateExpression.test(field)) return kDate;
  if (expectExpression.test(field)) return kExpect;
  return kOtherName;
}

// What is known of a name: its kind, and the line last rendered for it with its value,
// since the same few headers come with every message.
function HeaderName(kind) {
  this.kind = kind;
  // The value last given (none is equal to NaN), its text as sent, and its line.
  this.value = NaN;
  this.text = '';
  this.line = '';
}

var headerNames = new NameCache(function(name) {
  return new HeaderName(classifyName(name));
});

var kMaxKeptValue = 256;

function headerName(field) {
  return headerNames.get(field);
}


function storeHeader(self, state, field, value) {
  var entry = headerName(field);
  if (entry.value === value) {
    value = entry.text;
    state.messageHeader += entry.line;
  } else {
    var given = value;
    value = cleanHeaderValue(field, value);
    var line = field + ': ' + value + CRLF;
    state.messageHeader += line;
    // Only primitive values render the same every time; long ones are not kept alive.
    var type = typeof given;
    if ((type === 'string' && given.length <= kMaxKeptValue) || type === 'number') {
      entry.value = given;
      entry.text = value;
      entry.line = line;
    }
  }

  switch (entry.kind) {
    case kConnection:
      state.sentConnectionHeader = true;
      if (closeExpression.test(value)) {
        self._last = true;
      } else {
        self.shouldKeepAlive = true;
      }
      break;
    case kTransferEncoding:
      state.sentTransferEncodingHeader = true;
      if (chunkExpression.test(value)) self.chunkedEncoding = true;
      break;
    case kContentLength:
      state.sentContentLengthHeader = true;
      break;
    case kDate:
      state.sentDateHeader = true;
      break;
    case kExpect:
      state.sentExpect = true;
      break;
  }
}


OutgoingMessage.prototype.setHeader = function(name, value) {
  if (typeof name !== 'string')
    throw new TypeError('"name" should be a string');
  if (value === undefined)
    throw new Error('"name" and "value" are required for setHeader().');
  if (this._header)
    throw new Error('Can\'t set headers after they are sent.');
  // Refused now rather than when the head is rendered (a name seen before is valid).
  headerName(name);
  if (Array.isArray(value)) {
    for (var i = 0; i < value.length; i++)
      checkHeaderValue(name, value[i]);
  } else {
    checkHeaderValue(name, value);
  }

  if (this._headers === null)
    this._headers = {};

  var key = lowerCase(name);
  this._headers[key] = value;
  if (this._headerNames[key] === undefined) {
    if (this._headerNames === noNames) this._headerNames = {};
    this._headerNames[key] = name;
  }

  if (automaticHeaders[key]) {
    if (this._removedHeader === noNames) this._removedHeader = {};
    this._removedHeader[key] = false;
  }
};


OutgoingMessage.prototype.getHeader = function(name) {
  if (arguments.length < 1)
    throw new Error('`name` is required for getHeader().');

  if (!this._headers) return;

  return this._headers[typeof name === 'string' ? lowerCase(name) : name.toLowerCase()];
};


OutgoingMessage.prototype.removeHeader = function(name) {
  if (arguments.length < 1)
    throw new Error('`name` is required for removeHeader().');

  if (this._header)
    throw new Error('Can\'t remove headers after they are sent.');

  var key = typeof name === 'string' ? lowerCase(name) : name.toLowerCase();

  if (key === 'date') {
    this.sendDate = false;
  } else if (automaticHeaders[key]) {
    if (this._removedHeader === noNames) this._removedHeader = {};
    this._removedHeader[key] = true;
  }

  if (this._headers) {
    delete this._headers[key];
    if (this._headerNames !== noNames) delete this._headerNames[key];
  }
};


// The headers set so far, under their names as first given.
OutgoingMessage.prototype._renderHeaders = function() {
  if (this._header)
    throw new Error('Can\'t render headers after they are sent to the client.');

  var headersMap = this._headers;
  if (!headersMap) return {};

  var headers = {};
  var keys = Object.keys(headersMap);
  var headerNames = this._headerNames;

  for (var i = 0, l = keys.length; i < l; i++) {
    var key = keys[i];
    headers[headerNames[key]] = headersMap[key];
  }
  return headers;
};


Object.defineProperty(OutgoingMessage.prototype, 'headersSent', {
  configurable: true,
  enumerable: true,
  get: function() { return !!this._header; }
});


OutgoingMessage.prototype.write = function(chunk, encoding, callback) {
  var self = this;

  if (typeof encoding === 'function') {
    callback = encoding;
    encoding = null;
  }

  if (this.finished) {
    var err = new Error('write after end');
    process.nextTick(function() {
      self.emit('error', err);
      if (callback) callback(err);
    });

    return true;
  }

  if (!this._header) {
    this._implicitHeader();
  }

  if (!this._hasBody) {
    debug('This type of response MUST NOT have a body. Ignoring write() calls.');
    return true;
  }

  if (typeof chunk !== 'string' && !(chunk instanceof Buffer)) {
    throw new TypeError('first argument must be a string or Buffer');
  }

  // An empty chunk would read as the end of a chunked body.
  if (chunk.length === 0) return true;

  var len, ret;
  if (this.chunkedEncoding) {
    if (typeof chunk === 'string' && encoding !== 'binary' && !isSeparateEncoding(encoding)) {
      len = Buffer.byteLength(chunk, encoding);
      chunk = len.toString(16) + CRLF + chunk + CRLF;
      ret = this._send(chunk, encoding, callback);
    } else {
      // Frame and data as separate writes, sent together under one cork.
      if (typeof chunk === 'string')
        len = Buffer.byteLength(chunk, encoding);
      else
        len = chunk.length;

      var conn = this.connection;
      if (conn && !conn._writableState.corked) {
        conn.cork();
        process.nextTick(function() {
          conn.uncork();
        });
      }
      this._send(len.toString(16), 'binary', null);
      this._send(crlf_buf, null, null);
      this._send(chunk, encoding, null);
      ret = this._send(crlf_buf, null, callback);
    }
  } else {
    ret = this._send(chunk, encoding, callback);
  }

  debug('write ret = %s', ret);
  return ret;
};


OutgoingMessage.prototype.addTrailers = function(headers) {
  this._trailer = '';
  forEachHeader(headers, addTrailer, this, null);
};


function addTrailer(self, state, field, value) {
  checkHeaderName(field);
  self._trailer += field + ': ' + cleanHeaderValue(field, value) + CRLF;
}


OutgoingMessage.prototype.end = function(data, encoding, callback) {
  if (typeof data === 'function') {
    callback = data;
    data = null;
  } else if (typeof encoding === 'function') {
    callback = encoding;
    encoding = null;
  }

  if (data && typeof data !== 'string' && !(data instanceof Buffer)) {
    throw new TypeError('first argument must be a string or Buffer');
  }

  if (this.finished) {
    return false;
  }

  var self = this;
  function finish() {
    self.emit('finish');
  }

  if (typeof callback === 'function')
    this.once('finish', callback);

  if (!this._header) {
    this._implicitHeader();
  }

  if (data && !this._hasBody) {
    debug('This type of response MUST NOT have a body. Ignoring data passed to end().');
    data = null;
  }

  // Data and the terminating chunk leave together. Without chunks the data is the only
  // write (joined with the head when that is still unsent).
  var conn = this.connection;
  var corked = conn && data && this.chunkedEncoding;
  if (corked)
    conn.cork();

  var ret;
  if (this.chunkedEncoding) {
    if (data)
      this.write(data, encoding);
    ret = this._send('0\r\n' + this._trailer + '\r\n', 'binary', finish);
  } else if (data && data.length > 0) {
    // The last write: 'finish' once it is done.
    ret = this.write(data, encoding, finish);
  } else {
    // Pushes out a head not sent yet.
    ret = this._send('', 'binary', finish);
  }

  if (corked)
    conn.uncork();

  this.finished = true;

  // All data is with the socket: the message is done as far as its connection goes.
  if (this.output.length === 0 && this.connection && this.connection._httpMessage === this) {
    this._finish();
  }

  return ret;
};


// The server's lone 'prefinish' listener is called from a site of its own.
OutgoingMessage.prototype._finish = function() {
  assert(this.connection);
  var handler = EventEmitter._loneListener(this, 'prefinish');
  if (handler === null) return this.emit('prefinish');
  handler.call(this);
};


// Writes out what was queued while the socket was not ours.
OutgoingMessage.prototype._flush = function() {
  if (this.socket && this.socket.writable) {
    var ret;
    while (this.output.length) {
      var data = this.output.shift();
      var encoding = this.outputEncodings.shift();
      var cb = this.outputCallbacks.shift();
      ret = this.socket.write(data, encoding, cb);
    }

    if (this.finished) {
      this._finish();
    } else if (ret) {
      this.emit('drain');
    }
  }
};


OutgoingMessage.prototype.flushHeaders = function() {
  if (!this._header) {
    this._implicitHeader();
    this._send('');
  }
};
