// TLS sockets (a net.Socket whose handle carries the TLS layer), the TLS server with its
// session, SNI and OCSP hooks and renegotiation limit, and tls.connect.
'use strict';

var assert = require('assert');
var crypto = require('crypto');
var net = require('net');
var tls = require('tls');
var util = require('util');
var common = require('_tls_common');
var debug = util.debuglog('tls');
var Timer = process.binding('timer_wrap').Timer;
var tls_wrap = process.binding('tls_wrap');

function onhandshakestart() {
  debug('onhandshakestart');

  var self = this;
  var ssl = self.ssl;
  var now = Timer.now();

  assert(now >= ssl.lastHandshakeTime);

  if ((now - ssl.lastHandshakeTime) >= tls.CLIENT_RENEG_WINDOW * 1000) {
    ssl.handshakes = 0;
  }

  var first = (ssl.lastHandshakeTime === 0);
  ssl.lastHandshakeTime = now;
  if (first) return;

  if (++ssl.handshakes > tls.CLIENT_RENEG_LIMIT) {
    // Never from inside the handshake: OpenSSL is running it.
    setImmediate(function() {
      self._tlsError(new Error('TLS session renegotiation attack detected.'));
      self.destroy();
    });
  }
}

function onhandshakedone() {
  debug('onhandshakedone');
  this._finishInit();
}

function loadSession(self, hello, cb) {
  var once = false;
  function onSession(err, session) {
    if (once) return cb(new Error('TLS session callback was called 2 times'));
    once = true;

    if (err) return cb(err);

    // A session that cannot be used means a full handshake.
    var ret = self.ssl.loadSession(session);
    cb(null, ret);
  }

  if (hello.sessionId.length <= 0 || hello.tlsTicket || !self.server ||
      !self.server.emit('resumeSession', hello.sessionId, onSession)) {
    cb(null);
  }
}

function loadSNI(self, servername, cb) {
  if (!servername || !self._SNICallback) return cb(null);

  var once = false;
  self._SNICallback(servername, function(err, context) {
    if (once) return cb(new Error('TLS SNI callback was called 2 times'));
    once = true;

    if (err) return cb(err);

    if (context) self.ssl.sni_context = context.context || context;
    cb(null, self.ssl.sni_context);
  });
}

function requestOCSP(self, hello, ctx, cb) {
  if (!hello.OCSPRequest || !self.server) return cb(null);

  if (!ctx) ctx = self.server._sharedCreds;
  if (ctx.context) ctx = ctx.context;

  if (self.server.listeners('OCSPRequest').length === 0) return cb(null);

  var once = false;
  function onOCSP(err, response) {
    if (once) return cb(new Error('TLS OCSP callback was called 2 times'));
    once = true;

    if (err) return cb(err);

    if (response) self.ssl.setOCSPResponse(response);
    cb(null);
  }

  self.server.emit('OCSPRequest', ctx.getCertificate(), ctx.getIssuer(), onOCSP);
}

function onclienthello(hello) {
  var self = this;

  loadSession(self, hello, function(err, session) {
    if (err) return self.destroy(err);

    var servername = session && session.servername || hello.servername;
    loadSNI(self, servername, function(err, ctx) {
      if (err) return self.destroy(err);
      requestOCSP(self, hello, ctx, function(err) {
        if (err) return self.destroy(err);
        self.ssl.endParser();
      });
    });
  });
}

function onnewsession(key, session) {
  if (!this.server) return;

  var self = this;
  var once = false;

  this._newSessionPending = true;
  if (!this.server.emit('newSession', key, session, done)) done();

  function done() {
    if (once) return;
    once = true;

    if (!self.ssl) return;
    self.ssl.newSessionDone();

    self._newSessionPending = false;
    if (self._securePending) self._finishInit();
    self._securePending = false;
  }
}

function onocspresponse(resp) {
  this.emit('OCSPResponse', resp);
}


function TLSSocket(socket, options) {
  // Disallow wrapping TLSSocket in TLSSocket.
  assert(!(socket instanceof TLSSocket));

  net.Socket.call(this, {
    handle: socket && socket._handle,
    allowHalfOpen: socket && socket.allowHalfOpen,
    readable: false,
    writable: false
  });
  if (socket) {
    this._parent = socket;
    this._connecting = socket._connecting;
  }

  this._tlsOptions = options;
  this._secureEstablished = false;
  this._securePending = false;
  this._newSessionPending = false;
  this._controlReleased = false;
  this._SNICallback = null;
  this.ssl = null;
  this.servername = null;
  this.npnProtocol = null;
  this.alpnProtocol = null;
  this.authorized = false;
  this.authorizationError = null;
  this.encrypted = true;

  this.on('error', this._tlsError);

  if (!this._handle) {
    this.once('connect', function() {
      this._init(null);
    });
  } else {
    this._init(socket);
  }

  this.readable = true;
  this.writable = true;
  this.read(0);
}
util.inherits(TLSSocket, net.Socket);
exports.TLSSocket = TLSSocket;

TLSSocket.prototype._init = function(socket) {
  assert(this._handle);

  var self = this;
  var options = this._tlsOptions;

  // Writes count as unflushed until the TLS layer reports them written.
  this._handle.writeQueueSize = 1;

  var context = options.secureContext ||
                options.credentials ||
                tls.createSecureContext();
  this.ssl = tls_wrap.wrap(this._handle, context.context, !!options.isServer);
  this.server = options.server || null;

  var requestCert = !!options.requestCert || !options.isServer;
  var rejectUnauthorized = !!options.rejectUnauthorized;

  this._requestCert = requestCert;
  this._rejectUnauthorized = rejectUnauthorized;
  if (requestCert || rejectUnauthorized)
    this.ssl.setVerifyMode(requestCert, rejectUnauthorized);

  if (options.isServer) {
    this.ssl.onhandshakestart = onhandshakestart.bind(this);
    this.ssl.onhandshakedone = onhandshakedone.bind(this);
    this.ssl.onclienthello = onclienthello.bind(this);
    this.ssl.onnewsession = onnewsession.bind(this);
    this.ssl.lastHandshakeTime = 0;
    this.ssl.handshakes = 0;

    if (this.server &&
        (this.server.listeners('resumeSession').length > 0 ||
         this.server.listeners('newSession').length > 0 ||
         this.server.listeners('OCSPRequest').length > 0)) {
      this.ssl.enableSessionCallbacks();
    }
  } else {
    this.ssl.onhandshakestart = function() {};
    this.ssl.onhandshakedone = this._finishInit.bind(this);
    this.ssl.onocspresponse = onocspresponse.bind(this);

    if (options.session) this.setSession(options.session);
  }

  this.ssl.onerror = function(err) {
    if (self._writableState.errorEmitted) return;
    self._writableState.errorEmitted = true;

    if (!self._secureEstablished) {
      self._tlsError(err);
      self.destroy();
    } else if (options.isServer && rejectUnauthorized &&
               /peer did not return a certificate/.test(err.message)) {
      self.destroy();
    } else {
      self._tlsError(err);
    }
  };

  if (options.isServer && options.SNICallback &&
      (options.SNICallback !== SNICallback ||
       options.server && options.server._contexts.length)) {
    assert(typeof options.SNICallback === 'function');
    this._SNICallback = options.SNICallback;
    this.ssl.enableHelloParser();
  }

  if (options.NPNProtocols) this.ssl.setNPNProtocols(options.NPNProtocols);
  if (options.ALPNProtocols) this.ssl.setALPNProtocols(options.ALPNProtocols);

  if (options.handshakeTimeout > 0)
    this.setTimeout(options.handshakeTimeout, this._handleTimeout);

  // Bytes the wrapped socket read before the layer was in place.
  if (socket && socket._readableState.length) {
    var buf;
    while ((buf = socket.read()) !== null) this.ssl.receive(buf);
  }
};

TLSSocket.prototype.renegotiate = function(options, callback) {
  var requestCert = this._requestCert;
  var rejectUnauthorized = this._rejectUnauthorized;

  if (typeof options.requestCert !== 'undefined')
    requestCert = !!options.requestCert;
  if (typeof options.rejectUnauthorized !== 'undefined')
    rejectUnauthorized = !!options.rejectUnauthorized;

  if (requestCert !== this._requestCert || rejectUnauthorized !== this._rejectUnauthorized) {
    this.ssl.setVerifyMode(requestCert, rejectUnauthorized);
    this._requestCert = requestCert;
    this._rejectUnauthorized = rejectUnauthorized;
  }
  if (!this.ssl.renegotiate()) {
    if (callback) {
      process.nextTick(function() {
        callback(new Error('Failed to renegotiate'));
      });
    }
    return false;
  }

  // An empty write pushes the handshake forward.
  this.write('');

  if (callback) {
    this.once('secure', function() {
      callback(null);
    });
  }

  return true;
};

TLSSocket.prototype.setMaxSendFragment = function setMaxSendFragment(size) {
  return this.ssl.setMaxSendFragment(size) == 1;
};

TLSSocket.prototype.getTLSTicket = function getTLSTicket() {
  return this.ssl.getTLSTicket();
};

// A connection that does not finish its handshake in time is closed, not just reported.
TLSSocket.prototype._handleTimeout = function() {
  this._tlsError(new Error('TLS handshake timeout'));
  this.destroy();
};

TLSSocket.prototype._tlsError = function(err) {
  this.emit('_tlsError', err);
  if (this._controlReleased) this.emit('error', err);
};

TLSSocket.prototype._releaseControl = function() {
  if (this._controlReleased) return false;
  this._controlReleased = true;
  this.removeListener('error', this._tlsError);
  return true;
};

TLSSocket.prototype._finishInit = function() {
  // The new session must be acknowledged first.
  if (this._newSessionPending) {
    this._securePending = true;
    return;
  }

  this.npnProtocol = this.ssl.getNegotiatedProtocol();
  this.alpnProtocol = this.ssl.getALPNNegotiatedProtocol();
  if (this._tlsOptions.isServer) this.servername = this.ssl.getServername();

  debug('secure established');
  this._secureEstablished = true;
  if (this._tlsOptions.handshakeTimeout > 0)
    this.setTimeout(0, this._handleTimeout);
  this.emit('secure');
};

TLSSocket.prototype._start = function() {
  if (this._tlsOptions.requestOCSP) this.ssl.requestOCSP();
  this.ssl.start();
};

TLSSocket.prototype.setServername = function(name) {
  this.ssl.setServername(name);
};

TLSSocket.prototype.setSession = function(session) {
  if (util.isString(session)) session = new Buffer(session, 'binary');
  this.ssl.setSession(session);
};

TLSSocket.prototype.getPeerCertificate = function(detailed) {
  if (this.ssl) {
    return common.translatePeerCertificate(this.ssl.getPeerCertificate(detailed));
  }
  return null;
};

TLSSocket.prototype.getSession = function() {
  if (this.ssl) return this.ssl.getSession();
  return null;
};

TLSSocket.prototype.isSessionReused = function() {
  if (this.ssl) return this.ssl.isSessionReused();
  return null;
};

TLSSocket.prototype.getCipher = function() {
  if (this.ssl) return this.ssl.getCurrentCipher();
  return null;
};

TLSSocket.prototype.getProtocol = function() {
  if (this.ssl) return this.ssl.getProtocol();
  return null;
};


// The built-in SNI callback: the first context whose pattern matches the name.
function SNICallback(servername, callback) {
  var ctx;

  this.server._contexts.some(function(elem) {
    if (servername.match(elem[0]) !== null) {
      ctx = elem[1];
      return true;
    }
  });

  callback(null, ctx);
}

// Until control is released, a connection's failures are the server's 'clientError'.
function onSocketSecure() {
  if (this._requestCert) {
    var verifyError = this.ssl.verifyError();
    if (verifyError) {
      this.authorizationError = verifyError.code;

      if (this._rejectUnauthorized) this.destroy();
    } else {
      this.authorized = true;
    }
  }

  if (!this.destroyed && this._releaseControl())
    this._tlsOptions.server.emit('secureConnection', this);
}

function onSocketTLSError(err) {
  if (!this._controlReleased && !this[kErrorEmitted]) {
    this[kErrorEmitted] = true;
    this._tlsOptions.server.emit('clientError', err, this);
  }
}

function onSocketClose() {
  if (!this._controlReleased && !this[kErrorEmitted]) {
    this[kErrorEmitted] = true;
    var err = new Error('socket hang up');
    err.code = 'ECONNRESET';
    this._tlsOptions.server.emit('clientError', err, this);
  }
}

var kErrorEmitted = '_tlsClientErrorEmitted';

function Server(/* [options], listener */) {
  var options, listener;
  if (util.isObject(arguments[0])) {
    options = arguments[0];
    listener = arguments[1];
  } else if (util.isFunction(arguments[0])) {
    options = {};
    listener = arguments[0];
  } else {
    options = {};
  }

  if (!(this instanceof Server)) return new Server(options, listener);

  this._contexts = [];

  var self = this;

  this.setOptions(options);

  var sharedCreds = tls.createSecureContext({
    pfx: self.pfx,
    key: self.key,
    passphrase: self.passphrase,
    cert: self.cert,
    ca: self.ca,
    ciphers: self.ciphers,
    ecdhCurve: self.ecdhCurve,
    dhparam: self.dhparam,
    secureProtocol: self.secureProtocol,
    secureOptions: self.secureOptions,
    honorCipherOrder: self.honorCipherOrder,
    crl: self.crl,
    sessionIdContext: self.sessionIdContext
  });
  this._sharedCreds = sharedCreds;

  var timeout = options.handshakeTimeout || (120 * 1000);

  if (!util.isNumber(timeout)) {
    throw new TypeError('handshakeTimeout must be a number');
  }

  if (self.sessionTimeout) {
    sharedCreds.context.setSessionTimeout(self.sessionTimeout);
  }

  if (self.ticketKeys) {
    sharedCreds.context.setTicketKeys(self.ticketKeys);
  }

  net.Server.call(this, function(raw_socket) {
    var socket = new TLSSocket(raw_socket, {
      secureContext: sharedCreds,
      isServer: true,
      server: self,
      requestCert: self.requestCert,
      rejectUnauthorized: self.rejectUnauthorized,
      handshakeTimeout: timeout,
      NPNProtocols: self.NPNProtocols,
      ALPNProtocols: self.ALPNProtocols,
      SNICallback: options.SNICallback || SNICallback
    });

    socket.on('secure', onSocketSecure);
    socket.on('close', onSocketClose);
    socket.on('_tlsError', onSocketTLSError);
  });

  if (listener) {
    this.on('secureConnection', listener);
  }
}

util.inherits(Server, net.Server);
exports.Server = Server;
exports.createServer = function(options, listener) {
  return new Server(options, listener);
};


Server.prototype._getServerData = function() {
  return {
    ticketKeys: this._sharedCreds.context.getTicketKeys().toString('hex')
  };
};


Server.prototype._setServerData = function(data) {
  this._sharedCreds.context.setTicketKeys(new Buffer(data.ticketKeys, 'hex'));
};


Server.prototype.setOptions = function(options) {
  this.requestCert = util.isBoolean(options.requestCert) ? options.requestCert : false;
  this.rejectUnauthorized = util.isBoolean(options.rejectUnauthorized) ?
      options.rejectUnauthorized : false;

  if (options.pfx) this.pfx = options.pfx;
  if (options.key) this.key = options.key;
  if (options.passphrase) this.passphrase = options.passphrase;
  if (options.cert) this.cert = options.cert;
  if (options.ca) this.ca = options.ca;
  if (options.secureProtocol) this.secureProtocol = options.secureProtocol;
  if (options.crl) this.crl = options.crl;
  if (options.ciphers) this.ciphers = options.ciphers;
  if (!util.isUndefined(options.ecdhCurve)) this.ecdhCurve = options.ecdhCurve;
  if (options.dhparam) this.dhparam = options.dhparam;
  if (options.sessionTimeout) this.sessionTimeout = options.sessionTimeout;
  if (options.ticketKeys) this.ticketKeys = options.ticketKeys;
  var secureOptions = common._getSecureOptions(options.secureProtocol, options.secureOptions);
  if (options.honorCipherOrder)
    secureOptions |= require('constants').SSL_OP_CIPHER_SERVER_PREFERENCE;
  this.secureOptions = secureOptions;
  this.honorCipherOrder = !!options.honorCipherOrder;
  if (options.NPNProtocols) tls.convertNPNProtocols(options.NPNProtocols, this);
  if (options.ALPNProtocols) tls.convertALPNProtocols(options.ALPNProtocols, this);
  if (options.sessionIdContext) {
    this.sessionIdContext = options.sessionIdContext;
  } else {
    this.sessionIdContext = crypto.createHash('md5')
                                  .update(process.argv.join(' '))
                                  .digest('hex');
  }
};

// SNI contexts: the first whose name matches the requested server name.
Server.prototype.addContext = function(servername, context) {
  if (!servername) {
    throw new Error('Servername is required parameter for Server.addContext');
  }

  var re = new RegExp('^' +
                      servername.replace(/([\.^$+?\-\\[\]{}])/g, '\\$1')
                                .replace(/\*/g, '[^.]*') +
                      '$');
  this._contexts.push([re, tls.createSecureContext(context).context]);
};


function normalizeConnectArgs(listArgs) {
  var args = net._normalizeConnectArgs(listArgs);
  var options = args[0];
  var cb = args[1];

  if (util.isObject(listArgs[1])) {
    options = util._extend(options, listArgs[1]);
  } else if (util.isObject(listArgs[2])) {
    options = util._extend(options, listArgs[2]);
  }

  return (cb) ? [options, cb] : [options];
}

exports.connect = function(/* [port, host], options, cb */) {
  var args = normalizeConnectArgs(arguments);
  var options = args[0];
  var cb = args[1];

  var defaults = {
    rejectUnauthorized: '0' !== process.env.KESH_TLS_REJECT_UNAUTHORIZED,
    ciphers: tls.DEFAULT_CIPHERS,
    checkServerIdentity: tls.checkServerIdentity
  };

  options = options || {};
  if (options.rejectUnauthorized === undefined && !defaults.rejectUnauthorized)
    warnUnverified();
  options = util._extend(defaults, options);

  assert(typeof options.checkServerIdentity === 'function');

  var hostname = options.servername ||
                 options.host ||
                 options.socket && options.socket._host ||
                 'localhost';
  var NPN = {};
  var ALPN = {};
  var context = tls.createSecureContext(options);
  tls.convertNPNProtocols(options.NPNProtocols, NPN);
  tls.convertALPNProtocols(options.ALPNProtocols, ALPN);

  if (options.socket instanceof TLSSocket)
    return legacyConnect(options, context, hostname, cb);

  var socket = new TLSSocket(options.socket, {
    secureContext: context,
    isServer: false,
    requestCert: true,
    rejectUnauthorized: options.rejectUnauthorized,
    session: options.session,
    NPNProtocols: NPN.NPNProtocols,
    ALPNProtocols: ALPN.ALPNProtocols,
    requestOCSP: options.requestOCSP
  });

  if (cb) socket.once('secureConnect', cb);

  socket._releaseControl();

  function start() {
    if (options.servername) socket.setServername(options.servername);
    socket._start();
  }

  if (!options.socket) {
    var connect_opt;
    if (options.path && !options.port) {
      connect_opt = { path: options.path };
    } else {
      connect_opt = {
        port: options.port,
        host: options.host,
        localAddress: options.localAddress
      };
    }
    socket.connect(connect_opt, start);
  } else if (options.socket._connecting) {
    // The wrapped socket's handle now reports to this socket.
    socket.once('connect', start);
  } else {
    start();
  }

  socket.on('secure', function() {
    var verifyError = socket.ssl.verifyError();

    // The host must match the certificate too.
    if (!verifyError) {
      var cert = socket.getPeerCertificate();
      verifyError = options.checkServerIdentity(hostname, cert);
    }

    if (verifyError) {
      socket.authorized = false;
      socket.authorizationError = verifyError.code || verifyError.message;

      if (options.rejectUnauthorized) {
        socket.destroy(verifyError);
        return;
      } else {
        socket.emit('secureConnect');
      }
    } else {
      socket.authorized = true;
      socket.emit('secureConnect');
    }

    // Uncork incoming data
    socket.removeListener('end', onHangUp);
  });

  function onHangUp() {
    // The peer ended the connection before the handshake was done.
    if (!socket._hadError) {
      socket._hadError = true;
      var error = new Error('socket hang up');
      error.code = 'ECONNRESET';
      socket.destroy(error);
    }
  }
  socket.once('end', onHangUp);

  return socket;
};

// TLS inside a TLS socket: a secure pair whose encrypted side is carried by that socket.
function legacyConnect(options, context, hostname, cb) {
  var legacy = require('_tls_legacy');
  var pair = legacy.createSecurePair(context, false, true, !!options.rejectUnauthorized,
                                     { servername: hostname, NPNProtocols: options.NPNProtocols });
  var cleartext = legacy.pipe(pair, options.socket);
  cleartext._controlReleased = true;
  if (cb) cleartext.once('secureConnect', cb);
  pair.on('error', function(err) {
    cleartext.emit('error', err);
  });
  pair.on('secure', function() {
    var verifyError = pair.ssl.verifyError() ||
                      options.checkServerIdentity(hostname, cleartext.getPeerCertificate());
    if (verifyError) {
      cleartext.authorized = false;
      cleartext.authorizationError = verifyError.code || verifyError.message;
      if (options.rejectUnauthorized) {
        cleartext.emit('error', verifyError);
        pair.destroy();
        return;
      }
    } else {
      cleartext.authorized = true;
    }
    cleartext.emit('secureConnect');
  });
  return cleartext;
}

// Verification switched off by the environment is said once per process.
var warnedUnverified = false;
function warnUnverified() {
  if (warnedUnverified) return;
  warnedUnverified = true;
  process.stderr.write('Warning: KESH_TLS_REJECT_UNAUTHORIZED is "0": TLS connections ' +
                       'are made without verifying the server\'s certificate.\n');
}
