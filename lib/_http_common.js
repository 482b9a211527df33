'use strict';

// The glue between the parser binding and the message classes: the callbacks that turn
// parser events into IncomingMessage objects, the pool of parsers, and what the server and
// the client share.

var FreeList = require('freelist').FreeList;
var HTTPParser = process.binding('http_parser').HTTPParser;

var incoming = require('_http_incoming');
var IncomingMessage = incoming.IncomingMessage;
var readStart = incoming.readStart;
var readStop = incoming.readStop;

var debug = require('util').debuglog('http');
exports.debug = debug;

exports.CRLF = '\r\n';
exports.chunkExpression = /chunk/i;
exports.continueExpression = /100-continue/i;
exports.methods = HTTPParser.methods;

var kOnHeaders = HTTPParser.kOnHeaders | 0;
var kOnHeadersComplete = HTTPParser.kOnHeadersComplete | 0;
var kOnBody = HTTPParser.kOnBody | 0;
var kOnMessageComplete = HTTPParser.kOnMessageComplete | 0;

// The headers a parser collected from earlier batches of a head: most heads come in one
// batch, so a parser holds this shared empty list, frozen so that nothing can fill it, until
// a batch comes early.
var noHeaders = Object.freeze([]);


// Only called when the head arrived in more than one chunk and a batch of headers had to be
// passed on early: collects them until the head is complete.
function parserOnHeaders(headers, url) {
  if (this.maxHeaderPairs <= 0 || this._headers.length < this.maxHeaderPairs)
    this._headers = this._headers.concat(headers);
  this._url += url;
}


// info: headers (unless passed on earlier), url (requests), method or statusCode and
// statusMessage, versionMajor, versionMinor, shouldKeepAlive, upgrade.
// Returns true to skip the body.
function parserOnHeadersComplete(info) {
  debug('parserOnHeadersComplete', info);
  var parser = this;
  var headers = info.headers;
  var url = info.url;

  if (!headers) {
    headers = parser._headers;
    if (headers === noHeaders) headers = [];
    parser._headers = noHeaders;
  }

  if (!url) {
    url = parser._url;
    parser._url = '';
  }

  var incoming = parser.incoming = new IncomingMessage(parser.socket);
  incoming.httpVersionMajor = info.versionMajor;
  incoming.httpVersionMinor = info.versionMinor;
  incoming.httpVersion = info.versionMajor + '.' + info.versionMinor;
  incoming.url = url;

  var n = headers.length;

  // The limit counts names and values.
  if (parser.maxHeaderPairs > 0)
    n = Math.min(n, parser.maxHeaderPairs);

  if (n === headers.length) {
    // The parser made this array for this message alone: it is the raw list as it stands.
    incoming.rawHeaders = headers;
    var dest = incoming.headers;
    for (var i = 0; i < n; i += 2)
      incoming._addHeaderLine(headers[i], headers[i + 1], dest);
  } else {
    incoming._addHeaderLines(headers, n);
  }

  if (typeof info.method === 'number') {
    // server only
    incoming.method = HTTPParser.methods[info.method];
  } else {
    // client only
    incoming.statusCode = info.statusCode;
    incoming.statusMessage = info.statusMessage;
  }

  incoming.upgrade = info.upgrade;

  var skipBody = false;

  if (!info.upgrade) {
    // For upgraded connections the server and the client take over after execute returns.
    skipBody = parser.onIncoming(incoming, info.shouldKeepAlive);
  }

  return skipBody;
}


function parserOnBody(b, start, len) {
  var parser = this;
  var stream = parser.incoming;

  // Body of a message nobody is interested in any more.
  if (!stream)
    return;

  var socket = stream.socket;

  if (len > 0 && !stream._dumped) {
    var slice = b.slice(start, start + len);
    var ret = stream.push(slice);
    if (!ret)
      readStop(socket);
  }
}


function parserOnMessageComplete() {
  var parser = this;
  var stream = parser.incoming;

  if (stream) {
    stream.complete = true;
    // Trailers: they go to `trailers`, the message being complete.
    var headers = parser._headers;
    if (headers.length) {
      parser.incoming._addHeaderLines(headers, headers.length);
      parser._headers = noHeaders;
      parser._url = '';
    }

    // Upgraded messages end too.
    stream.push(null);
  }

  // Read on, for the next message.
  readStart(parser.socket);
}


// The parsers of the pool find their callbacks on their prototype: a parser of its own
// (every open connection has one) then needs no room for them.
function PooledParser() {}
PooledParser.prototype = Object.create(HTTPParser.prototype);
PooledParser.prototype.constructor = PooledParser;
PooledParser.prototype[kOnHeaders] = parserOnHeaders;
PooledParser.prototype[kOnHeadersComplete] = parserOnHeadersComplete;
PooledParser.prototype[kOnBody] = parserOnBody;
PooledParser.prototype[kOnMessageComplete] = parserOnMessageComplete;

var parsers = new FreeList('parsers', 1000, function() {
  var parser = Reflect.construct(HTTPParser, [HTTPParser.REQUEST], PooledParser);

  parser._headers = noHeaders;
  parser._url = '';

  return parser;
});
exports.parsers = parsers;


// Returns the parser to the pool. req and socket are optional: their links to the parser
// are cut as well.
function freeParser(parser, req, socket) {
  if (parser) {
    // A head cut off mid-way must not reach the parser's next connection.
    parser._headers = noHeaders;
    parser._url = '';
    parser.onIncoming = null;
    if (parser.socket)
      parser.socket.parser = null;
    parser.socket = null;
    parser.incoming = null;
    if (parsers.free(parser) === false)
      parser.close();
    parser = null;
  }
  if (req) {
    req.parser = null;
  }
  if (socket) {
    socket.parser = null;
  }
}
exports.freeParser = freeParser;


function ondrain() {
  if (this._httpMessage) this._httpMessage.emit('drain');
}


function httpSocketSetup(socket) {
  socket.removeListener('drain', ondrain);
  socket.on('drain', ondrain);
}
exports.httpSocketSetup = httpSocketSetup;
