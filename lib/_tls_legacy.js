// Secure pairs: TLS as two streams, one of cleartext and one of encrypted bytes, joined by a
// Connection of the crypto binding that these streams drive by explicit calls.
'use strict';

var assert = require('assert');
var EventEmitter = require('events').EventEmitter;
var stream = require('stream');
var tls = require('tls');
var util = require('util');
var common = require('_tls_common');
var Timer = process.binding('timer_wrap').Timer;
var Connection = process.binding('crypto').Connection;
var debug = util.debuglog('tls-legacy');

// OpenSSL is not fed more while the other side holds this much of its output.
var kMaxPendingOutput = 128 * 1024;

// One large Buffer that every crypto stream of the process reads into; what was pushed from
// it stays valid, since a full slab is replaced, never reused.
function SlabBuffer() {
  this.create();
}

SlabBuffer.prototype.create = function() {
  this.isFull = false;
  this.pool = new Buffer(tls.SLAB_BUFFER_SIZE);
  this.offset = 0;
  this.remaining = this.pool.length;
};

SlabBuffer.prototype.use = function(context, fn, size) {
  if (this.remaining === 0) {
    this.isFull = true;
    return 0;
  }
  var n = Math.min(size, this.remaining);
  var bytes = fn.call(context, this.pool, this.offset, n);
  if (bytes > 0) {
    this.offset += bytes;
    this.remaining -= bytes;
    // Known full at once: a read that starts on a full slab would find nothing to read into
    // and leave the stream waiting with data inside OpenSSL.
    if (this.remaining === 0) this.isFull = true;
  }
  return bytes;
};

var slabBuffer = null;

function CryptoStream(pair, options) {
  options = util._extend({ autoDestroy: false }, options);
  stream.Duplex.call(this, options);

  this.pair = pair;
  this._opposite = null;
  this._pending = null;
  this._pendingEncoding = '';
  this._pendingCallback = null;
  this._doneFlag = false;
  this._retryAfterPartial = false;
  this._halfRead = false;
  this._sslOutCb = null;
  this._resumingSession = false;
  this._reading = true;
  this._destroyed = false;
  this._ended = false;
  this._finished = false;

  if (slabBuffer === null) slabBuffer = new SlabBuffer();
  this._buffer = slabBuffer;

  this.once('finish', onCryptoStreamFinish);
  this.once('end', onCryptoStreamEnd);
}
util.inherits(CryptoStream, stream.Duplex);

function onCryptoStreamFinish() {
  this._finished = true;
  var pair = this.pair;
  if (this === pair.cleartext && pair.ssl) {
    // The first call may only note the peer's close notify; the second sends ours.
    if (pair.ssl.shutdown() !== 1) {
      if (pair.ssl && pair.ssl.error) return pair.error();
      if (pair.ssl) pair.ssl.shutdown();
    }
    if (pair.ssl && pair.ssl.error) return pair.error();
  }
  // Reading pulls out the close notify, or notices the end of the peer's bytes.
  if (this._opposite.readable) this._opposite.read(0);
  if (this._opposite._ended) {
    this._done();
    // Either side ending ends both: there is no half-closed pair.
    if (this === pair.cleartext) this._opposite._done();
  }
}

function onCryptoStreamEnd() {
  this._ended = true;
}

CryptoStream.prototype.init = function() {
  var self = this;
  this._opposite.on('sslOutEnd', function() {
    if (self._sslOutCb) {
      var cb = self._sslOutCb;
      self._sslOutCb = null;
      cb(null);
    }
  });
};

CryptoStream.prototype._write = function(data, encoding, cb) {
  assert(this._pending === null);
  var pair = this.pair;

  if (!pair.ssl) {
    // Cleartext written after the pair closed can never be sent: say so. Encrypted bytes
    // arriving then belong to a connection that is over.
    if (this === pair.cleartext) return cb(new Error('This socket is closed.'));
    return cb(null);
  }

  var open = this._opposite._internallyPendingBytes() < kMaxPendingOutput;
  if (!this._resumingSession && open) {
    var written;
    if (this === pair.cleartext) {
      written = pair.ssl.clearIn(data, 0, data.length);
    } else {
      written = pair.ssl.encIn(data, 0, data.length);
    }

    if (pair.ssl && pair.ssl.error) return cb(pair.error(true));

    // OpenSSL moves on only when asked to read: handshake steps, renegotiation, output.
    pair.cleartext.read(0);
    if (pair.encrypted._internallyPendingBytes()) pair.encrypted.read(0);
    pair.maybeInitFinished();

    if (written === data.length) {
      debug((this === pair.cleartext ? 'cleartext' : 'encrypted') + ' wrote ' + written);
      // Done only once what it produced was read out of OpenSSL.
      if (this._opposite._halfRead) {
        assert(this._sslOutCb === null);
        this._sslOutCb = cb;
      } else {
        cb(null);
      }
      return;
    }
    if (written !== 0 && written !== -1) {
      assert(!this._retryAfterPartial);
      this._retryAfterPartial = true;
      this._write(data.slice(written), encoding, cb);
      this._retryAfterPartial = false;
      return;
    }
  } else if (!open) {
    debug('write queue is full');
    pair.cleartext.read(0);
  }

  // Nothing taken: tried again after the next reads and on the socket's drain.
  this._pending = data;
  this._pendingEncoding = encoding;
  this._pendingCallback = cb;
};

CryptoStream.prototype._writePending = function() {
  var data = this._pending;
  var encoding = this._pendingEncoding;
  var cb = this._pendingCallback;
  this._pending = null;
  this._pendingEncoding = '';
  this._pendingCallback = null;
  this._write(data, encoding, cb);
};

CryptoStream.prototype._read = function(size) {
  var pair = this.pair;
  if (!pair.ssl) return this.push(null);
  if (this._resumingSession || !this._reading) return this.push('');

  var start = this._buffer.offset;
  var bytesRead = this._fill(size);
  var pool = this._buffer.pool;
  if (this._buffer.isFull) this._buffer.create();

  if (this._pending !== null) this._writePending();
  if (this._opposite._pending !== null) this._opposite._writePending();
  // What those writes made for this stream cannot wait for a read that may never come.
  if (bytesRead === 0 && pair.ssl && this._internallyPendingBytes()) {
    start = this._buffer.offset;
    bytesRead = this._fill(size);
    pool = this._buffer.pool;
    if (this._buffer.isFull) this._buffer.create();
  }
  // Destroyed meanwhile: the end of stream, if any, comes with the destruction.
  if (!pair.ssl && bytesRead === 0) return;

  if (bytesRead === 0) {
    var closeNotify = pair.ssl && pair.ssl.receivedShutdown;
    var peerEnded = this._opposite._finished && this._internallyPendingBytes() === 0;
    if (peerEnded && !closeNotify && this === pair.cleartext && pair._secureEstablished &&
        pair.ssl.hasPartialRecord()) {
      // A cut record is not the end of the stream: the rest of the data is missing.
      var cut = new Error('TLS connection ended in the middle of a record');
      cut.code = 'ECONNRESET';
      pair.ssl.error = cut;
      pair.error();
      return;
    }
    if (peerEnded || closeNotify) {
      this._done();
      if (this === pair.cleartext) {
        this._opposite._done();
        this.push(null);
      } else if (!pair.ssl || !pair.ssl.receivedShutdown) {
        this.push(null);
      }
    } else {
      this.push('');
    }
  } else {
    this.push(pool.slice(start, start + bytesRead));
  }

  var halfRead = this._internallyPendingBytes() !== 0;
  if (this._halfRead !== halfRead) {
    this._halfRead = halfRead;
    if (!halfRead) this.emit('sslOutEnd');
  }
};

// Reads up to `size` bytes out of OpenSSL into the slab; returns their count.
CryptoStream.prototype._fill = function(size) {
  var pair = this.pair;
  var out = this === pair.cleartext ? pair.ssl.clearOut : pair.ssl.encOut;
  var bytesRead = 0;
  var read;
  do {
    read = this._buffer.use(pair.ssl, out, size - bytesRead);
    if (read > 0) bytesRead += read;
    if (pair.ssl && pair.ssl.error) {
      pair.error();
      break;
    }
  } while (read > 0 && !this._buffer.isFull && bytesRead < size && pair.ssl !== null);
  pair.maybeInitFinished();
  return bytesRead;
};

CryptoStream.prototype.setTimeout = function(timeout, callback) {
  if (this.socket) this.socket.setTimeout(timeout, callback);
};

CryptoStream.prototype.setNoDelay = function(noDelay) {
  if (this.socket) this.socket.setNoDelay(noDelay);
};

CryptoStream.prototype.setKeepAlive = function(enable, initialDelay) {
  if (this.socket) this.socket.setKeepAlive(enable, initialDelay);
};

Object.defineProperty(CryptoStream.prototype, 'bytesWritten', {
  configurable: true,
  get: function() { return this.socket ? this.socket.bytesWritten : 0; }
});

CryptoStream.prototype.getPeerCertificate = function(detailed) {
  if (!this.pair.ssl) return null;
  return common.translatePeerCertificate(this.pair.ssl.getPeerCertificate(detailed));
};

CryptoStream.prototype.getSession = function() {
  return this.pair.ssl ? this.pair.ssl.getSession() : null;
};

CryptoStream.prototype.isSessionReused = function() {
  return this.pair.ssl ? this.pair.ssl.isSessionReused() : null;
};

CryptoStream.prototype.getCipher = function() {
  return this.pair.ssl ? this.pair.ssl.getCurrentCipher() : null;
};

CryptoStream.prototype.end = function(chunk, encoding) {
  if (this._pending !== null) this._writePending();
  this.writable = false;
  stream.Duplex.prototype.end.call(this, chunk, encoding);
};

CryptoStream.prototype.destroySoon = function() {
  if (this.writable) this.end();
  if (this._writableState.finished && this._opposite._ended) {
    this.destroy();
    return;
  }
  // Everything written here must reach the other side first.
  var self = this;
  var waiting = 1;
  function finish() {
    if (--waiting === 0) self.destroy();
  }
  this._opposite.once('end', finish);
  if (!this._finished) {
    this.once('finish', finish);
    ++waiting;
  }
};

CryptoStream.prototype.destroy = function(err) {
  if (this._destroyed) return;
  this._destroyed = true;
  this.readable = this.writable = false;
  this._opposite.destroy(err);
  process.nextTick(destroyNT, this, !!err);
};

function destroyNT(self, hadError) {
  // After an error the data stops short: an end of stream would pass it off as complete.
  if (!hadError) self.push(null);
  self.emit('close', hadError);
}

CryptoStream.prototype._done = function() {
  this._doneFlag = true;
  var pair = this.pair;
  if (this === pair.encrypted && !pair._secureEstablished) return pair.error();
  if (pair.cleartext._doneFlag && pair.encrypted._doneFlag && !pair._doneFlag) pair.destroy();
};

Object.defineProperty(CryptoStream.prototype, 'readyState', {
  configurable: true,
  get: function() {
    if (this._connecting) return 'opening';
    if (this.readable && this.writable) return 'open';
    if (this.readable) return 'readOnly';
    if (this.writable) return 'writeOnly';
    return 'closed';
  }
});

function CleartextStream(pair, options) {
  CryptoStream.call(this, pair, options);
  // What the network and HTTP modules use of a socket's handle: pausing the reads.
  var self = this;
  this._handle = {
    readStop: function() {
      self._reading = false;
    },
    readStart: function() {
      if (self._reading && self._readableState.length > 0) return;
      self._reading = true;
      self.read(0);
      if (self._opposite.readable) self._opposite.read(0);
    }
  };
}
util.inherits(CleartextStream, CryptoStream);

CleartextStream.prototype._internallyPendingBytes = function() {
  return this.pair.ssl ? this.pair.ssl.clearPending() : 0;
};

CleartextStream.prototype.address = function() {
  return this.socket && this.socket.address();
};

['remoteAddress', 'remoteFamily', 'remotePort', 'localAddress', 'localPort'].forEach(
    function(name) {
      Object.defineProperty(CleartextStream.prototype, name, {
        configurable: true,
        get: function() { return this.socket && this.socket[name]; }
      });
    });

function EncryptedStream(pair, options) {
  CryptoStream.call(this, pair, options);
}
util.inherits(EncryptedStream, CryptoStream);

EncryptedStream.prototype._internallyPendingBytes = function() {
  return this.pair.ssl ? this.pair.ssl.encPending() : 0;
};

function onhandshakestart() {
  var self = this;
  var ssl = this.ssl;
  var now = Timer.now();
  assert(now >= ssl.lastHandshakeTime);
  if ((now - ssl.lastHandshakeTime) >= tls.CLIENT_RENEG_WINDOW * 1000) ssl.handshakes = 0;
  var first = ssl.lastHandshakeTime === 0;
  ssl.lastHandshakeTime = now;
  if (first) return;
  if (++ssl.handshakes > tls.CLIENT_RENEG_LIMIT) {
    // Not from inside OpenSSL, which is running the handshake; and a peer that keeps
    // renegotiating is cut off.
    setImmediate(function() {
      self.cleartext.emit('error', new Error('TLS session renegotiation attack detected.'));
      self.destroy();
    });
  }
}

function onhandshakedone() {
  debug('handshake done');
}

function onclienthello(hello) {
  var self = this;
  var once = false;
  this.cleartext._resumingSession = this.encrypted._resumingSession = true;

  function callback(err, session) {
    if (once) return;
    once = true;
    if (err) {
      if (self.cleartext.socket) self.cleartext.socket.destroy(err);
      else self.destroy();
      return;
    }
    if (!self.ssl) return;
    self.ssl.loadSession(session);
    self.ssl.endParser();
    self.cleartext._resumingSession = self.encrypted._resumingSession = false;
    self.cleartext.read(0);
    self.encrypted.read(0);
  }

  if (hello.sessionId.length <= 0 || !this.server ||
      !this.server.emit('resumeSession', hello.sessionId, callback)) {
    callback(null, null);
  }
}

function onnewsession(id, session) {
  if (!this.server) return;
  var self = this;
  var once = false;
  this.server.emit('newSession', id, session, function() {
    if (once) return;
    once = true;
    if (self.ssl) self.ssl.newSessionDone();
  });
}

function onocspresponse(response) {
  this.emit('OCSPResponse', response);
}

// The context an SNICallback chose, in either form: returned, or given to its callback
// before it returned.
function sniSelector(SNICallback) {
  return function(servername) {
    var given = null;
    var chosen = SNICallback(servername, function(err, context) {
      if (!err) given = context;
    });
    chosen = chosen || given;
    return chosen && chosen.context || chosen;
  };
}

function SecurePair(context, isServer, requestCert, rejectUnauthorized, options) {
  if (!(this instanceof SecurePair))
    return new SecurePair(context, isServer, requestCert, rejectUnauthorized, options);

  EventEmitter.call(this);
  options = options || {};

  this.server = options.server;
  this._secureEstablished = false;
  this._isServer = !!isServer;
  this._doneFlag = false;
  this._destroying = false;
  this.credentials = context || tls.createSecureContext();
  // A client always asks for the server's certificate.
  this._requestCert = this._isServer ? !!requestCert : true;
  this._rejectUnauthorized = !!rejectUnauthorized;
  this.servername = null;
  this.npnProtocol = null;

  this.ssl = new Connection(this.credentials.context, this._isServer,
                            this._isServer ? this._requestCert : options.servername,
                            this._rejectUnauthorized);
  if (this._isServer) {
    this.ssl.onhandshakestart = onhandshakestart.bind(this);
    this.ssl.onhandshakedone = onhandshakedone.bind(this);
    this.ssl.onclienthello = onclienthello.bind(this);
    this.ssl.onnewsession = onnewsession.bind(this);
    this.ssl.lastHandshakeTime = 0;
    this.ssl.handshakes = 0;
    if (options.SNICallback) this.ssl.setSNICallback(sniSelector(options.SNICallback));
  } else {
    this.ssl.onocspresponse = onocspresponse.bind(this);
  }
  if (options.NPNProtocols) {
    var npn = {};
    tls.convertNPNProtocols(options.NPNProtocols, npn);
    this.ssl.setNPNProtocols(npn.NPNProtocols);
  }
  this._requestOCSP = !!options.requestOCSP;

  this.cleartext = new CleartextStream(this, options.cleartext);
  this.encrypted = new EncryptedStream(this, options.encrypted);
  this.cleartext._opposite = this.encrypted;
  this.encrypted._opposite = this.cleartext;
  this.cleartext.init();
  this.encrypted.init();

  process.nextTick(startNT, this);
}
util.inherits(SecurePair, EventEmitter);

function startNT(pair) {
  if (!pair.ssl) return;
  if (pair._requestOCSP) pair.ssl.requestOCSP();
  pair.ssl.start();
  if (pair.ssl && pair.ssl.error) return pair.error();
  // A client's hello waits in OpenSSL until the encrypted side is read.
  if (pair.ssl && pair.encrypted._internallyPendingBytes()) pair.encrypted.read(0);
}

SecurePair.prototype.maybeInitFinished = function() {
  if (this.ssl && !this._secureEstablished && this.ssl.isInitFinished()) {
    this.servername = this.ssl.getServername();
    this.npnProtocol = this.ssl.getNegotiatedProtocol();
    this._secureEstablished = true;
    debug('secure established');
    this.emit('secure');
  }
};

SecurePair.prototype.destroy = function(err) {
  if (this._destroying) return;
  this._destroying = true;
  if (this._doneFlag) return;
  debug('SecurePair.destroy');
  this.cleartext.destroy(err);
  this.encrypted.destroy(err);
  this._doneFlag = true;
  this.ssl.error = null;
  this.ssl.close();
  this.ssl = null;
};

SecurePair.prototype.error = function(returnOnly) {
  if (!this.ssl) return null;
  var err = this.ssl.error;
  this.ssl.error = null;

  if (!this._secureEstablished) {
    // The peer went away (or ended cleanly) before the handshake was over.
    if (!err || err.message === 'ZERO_RETURN') {
      var reset = new Error('socket hang up');
      reset.code = 'ECONNRESET';
      reset.sslError = err && err.message;
      err = reset;
    }
    this.destroy();
    if (!returnOnly) this.emit('error', err);
  } else if (this._isServer && this._rejectUnauthorized &&
             /peer did not return a certificate/.test(err.message)) {
    this.destroy();
  } else {
    // OpenSSL gives up on a connection after such an error: nothing more can pass.
    var cleartext = this.cleartext;
    this.destroy(err);
    if (!returnOnly) cleartext.emit('error', err);
  }
  return err;
};

exports.createSecurePair = function(context, isServer, requestCert, rejectUnauthorized,
                                    options) {
  return new SecurePair(context, isServer, requestCert, rejectUnauthorized, options);
};

exports.pipe = function pipe(pair, socket) {
  pair.encrypted.pipe(socket);
  socket.pipe(pair.encrypted);

  pair.encrypted.on('close', function() {
    process.nextTick(pipeCloseNT, pair, socket);
  });

  pair.fd = socket.fd;
  var cleartext = pair.cleartext;
  cleartext.socket = socket;
  cleartext.encrypted = pair.encrypted;
  cleartext.authorized = false;

  // The encrypted side is fed by the cleartext side, not by the socket: a drained socket
  // has to set both moving again.
  function ondrain() {
    if (pair.encrypted._pending) pair.encrypted._writePending();
    if (pair.cleartext._pending) pair.cleartext._writePending();
    pair.encrypted.read(0);
    pair.cleartext.read(0);
  }

  function onerror(e) {
    if (cleartext._controlReleased) cleartext.emit('error', e);
  }

  function ontimeout() {
    cleartext.emit('timeout');
  }

  // A closed socket takes no more bytes and brings no more: what OpenSSL still holds is
  // read out and the pair ends as if the peer had ended.
  function onclose() {
    socket.removeListener('error', onerror);
    socket.removeListener('timeout', ontimeout);
    pair.encrypted.unpipe(socket);
    if (!pair.encrypted._writableState.ending) pair.encrypted.end();
  }

  socket.on('drain', ondrain);
  socket.on('error', onerror);
  socket.on('timeout', ontimeout);
  socket.on('close', onclose);
  return cleartext;
};

function pipeCloseNT(pair, socket) {
  // Nothing more may be written to a socket that is going away.
  pair.encrypted.unpipe(socket);
  socket.destroySoon();
}
