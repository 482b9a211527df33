'use strict';

// A received message: a request on the server, a response on the client. Its head is set
// by the parser glue; its body is pushed into it as it arrives.

var util = require('util');
var Stream = require('stream');

var hasOwnProperty = Object.prototype.hasOwnProperty;

function readStart(socket) {
  if (socket && !socket._paused && socket.readable)
    socket.resume();
}
exports.readStart = readStart;

function readStop(socket) {
  if (socket)
    socket.pause();
}
exports.readStop = readStop;


function IncomingMessage(socket) {
  Stream.Readable.call(this);
  // Every message ends.
  this._readableState.withEndFields();

  this.socket = socket;
  this.connection = socket;
  // response (client) only
  this.client = socket;

  this.headers = {};
  this.rawHeaders = [];
  this.trailers = {};
  this.rawTrailers = [];
}
util.inherits(IncomingMessage, Stream.Readable);
// The head's fields and the flags start out the same for every message: the parser glue sets
// the head's once, and an object that never gets them costs nothing to make.
IncomingMessage.prototype.httpVersionMajor = null;
IncomingMessage.prototype.httpVersionMinor = null;
IncomingMessage.prototype.httpVersion = null;
IncomingMessage.prototype.complete = false;
IncomingMessage.prototype.upgrade = null;
// request (server) only
IncomingMessage.prototype.url = '';
IncomingMessage.prototype.method = null;
// response (client) only
IncomingMessage.prototype.statusCode = null;
IncomingMessage.prototype.statusMessage = null;
// Set once the user reads: a request nobody read is dumped when its response finishes.
IncomingMessage.prototype._consuming = false;
// The body is read and thrown away.
IncomingMessage.prototype._dumped = false;
exports.IncomingMessage = IncomingMessage;


IncomingMessage.prototype.setTimeout = function(msecs, callback) {
  if (callback)
    this.on('timeout', callback);
  this.socket.setTimeout(msecs);
};


IncomingMessage.prototype.read = function(n) {
  this._consuming = true;
  this.read = Stream.Readable.prototype.read;
  return this.read(n);
};


// The body is pushed by the parser glue; asking for more only lets the socket flow again.
IncomingMessage.prototype._read = function(n) {
  readStart(this.socket);
};


// Destroys the connection; the message cannot outlive it.
IncomingMessage.prototype.destroy = function(error) {
  if (this.socket)
    this.socket.destroy(error);
};


IncomingMessage.prototype._addHeaderLines = function(headers, n) {
  if (headers && headers.length) {
    var raw, dest;
    if (this.complete) {
      raw = this.rawTrailers;
      dest = this.trailers;
    } else {
      raw = this.rawHeaders;
      dest = this.headers;
    }

    for (var i = 0; i < n; i += 2) {
      var k = headers[i];
      var v = headers[i + 1];
      raw.push(k);
      raw.push(v);
      this._addHeaderLine(k, v, dest);
    }
  }
};


// What is worked out about a header name, made once per name by `make`: the same few names
// come with every message. Bounded, so that arbitrary names cannot make it grow without
// end; names past the bound are worked out afresh each time.
function NameCache(make) {
  this._make = make;
  this._entries = Object.create(null);
  this._count = 0;
}
exports._NameCache = NameCache;

var kMaxCachedNames = 1000;

NameCache.prototype.get = function(name) {
  var entry = this._entries[name];
  if (entry === undefined) {
    entry = this._make(name);
    if (this._count < kMaxCachedNames) {
      this._entries[name] = entry;
      this._count++;
    }
  }
  return entry;
};


// Lower-case forms of names, as the engine's own property names (which Object.keys hands
// out), so that they need no lookup when they name a header.
var lowerNames = new NameCache(function(name) {
  var named = {};
  named[name.toLowerCase()] = true;
  return Object.keys(named)[0];
});

function lowerCase(field) {
  return lowerNames.get(field);
}
exports._lowerCase = lowerCase;


// Repeated headers: set-cookie collects an array, the headers that must not repeat keep
// their first value, any other joins its values with ', '.
IncomingMessage.prototype._addHeaderLine = function(field, value, dest) {
  field = typeof field === 'string' ? lowerCase(field) : field.toLowerCase();
  // The first of its name, the common case.
  if (dest[field] === undefined) {
    dest[field] = field === 'set-cookie' ? [value] : value;
    return;
  }
  switch (field) {
    case 'set-cookie':
      if (dest[field] !== undefined) {
        dest[field].push(value);
      } else {
        dest[field] = [value];
      }
      break;

    case 'content-type':
    case 'content-length':
    case 'user-agent':
    case 'referer':
    case 'host':
    case 'authorization':
    case 'proxy-authorization':
    case 'if-modified-since':
    case 'if-unmodified-since':
    case 'from':
    case 'location':
    case 'max-forwards':
      if (dest[field] === undefined)
        dest[field] = value;
      break;

    default:
      // An own-property test, so that names such as constructor join nothing inherited.
      if (hasOwnProperty.call(dest, field)) {
        dest[field] += ', ' + value;
      } else {
        dest[field] = value;
      }
  }
};


// Reads the body to its end and throws it away, so that the connection moves on.
IncomingMessage.prototype._dump = function() {
  if (!this._dumped) {
    this._dumped = true;
    this.resume();
  }
};
