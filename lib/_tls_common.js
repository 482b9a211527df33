// Secure contexts built from the options of the tls and https modules, and peer certificates
// turned into plain objects.
'use strict';

var util = require('util');
var constants = require('constants');
var tls = require('tls');

var crypto = null;
var binding = process.binding('crypto');
var NativeSecureContext = binding.SecureContext;

// The options every context gets unless the caller sets its own. The library has no SSL 2 or
// SSL 3 at all, so the switches that would allow them cannot be honoured.
var defaultOptions;
function contextDefaults() {
  if (defaultOptions !== undefined) return defaultOptions;
  if (binding.SSL2_ENABLE)
    throw new Error('SSLv2 is not supported by this TLS library: --enable-ssl2 cannot be used');
  if (binding.SSL3_ENABLE)
    throw new Error('SSLv3 is not supported by this TLS library: --enable-ssl3 cannot be used');
  defaultOptions = constants.SSL_OP_NO_SSLv3 | constants.SSL_OP_NO_SSLv2;
  return defaultOptions;
}

function flexibleMethod(protocol) {
  return protocol === undefined || protocol === 'SSLv23_method' ||
         protocol === 'SSLv23_server_method' || protocol === 'SSLv23_client_method';
}

exports._getSecureOptions = function(protocol, options) {
  var defaults = contextDefaults();
  if (options === undefined && flexibleMethod(protocol))
    return defaults;
  return options;
};

function SecureContext(secureProtocol, flags, context) {
  if (!(this instanceof SecureContext))
    return new SecureContext(secureProtocol, flags, context);

  if (context) {
    this.context = context;
  } else {
    this.context = new NativeSecureContext();
    if (secureProtocol)
      this.context.init(secureProtocol);
    else
      this.context.init();
  }

  this.context.setOptions(exports._getSecureOptions(secureProtocol, flags));
}
exports.SecureContext = SecureContext;

function each(value, fn) {
  if (Array.isArray(value))
    value.forEach(fn);
  else
    fn(value);
}

exports.createSecureContext = function createSecureContext(options, context) {
  if (!options) options = {};

  var secureOptions = options.secureOptions;
  if (options.honorCipherOrder)
    secureOptions |= constants.SSL_OP_CIPHER_SERVER_PREFERENCE;

  var c = new SecureContext(options.secureProtocol, secureOptions, context);
  if (context) return c;

  if (options.key) {
    each(options.key, function(key) {
      if (Array.isArray(options.key) && key.passphrase)
        c.context.setKey(key.pem, key.passphrase);
      else if (!Array.isArray(options.key) && options.passphrase)
        c.context.setKey(key, options.passphrase);
      else
        c.context.setKey(key);
    });
  }

  // CA certificates come before the certificate, so that its issuer is found among them.
  if (options.ca) {
    each(options.ca, function(ca) {
      c.context.addCACert(ca);
    });
  } else {
    c.context.addRootCerts();
  }

  if (options.cert) {
    each(options.cert, function(cert) {
      c.context.setCert(cert);
    });
  }

  c.context.setCiphers(options.ciphers || tls.DEFAULT_CIPHERS);

  if (util.isUndefined(options.ecdhCurve))
    c.context.setECDHCurve(tls.DEFAULT_ECDH_CURVE);
  else if (options.ecdhCurve)
    c.context.setECDHCurve(options.ecdhCurve);

  if (options.dhparam) c.context.setDHParam(options.dhparam);

  if (options.crl) {
    each(options.crl, function(crl) {
      c.context.addCRL(crl);
    });
  }

  if (options.sessionIdContext)
    c.context.setSessionIdContext(options.sessionIdContext);

  if (options.pfx) {
    if (!crypto) crypto = require('crypto');
    var pfx = crypto._toBuf(options.pfx);
    var passphrase = options.passphrase;
    if (passphrase) {
      c.context.loadPKCS12(pfx, crypto._toBuf(passphrase));
    } else {
      c.context.loadPKCS12(pfx);
    }
  }

  return c;
};

exports.translatePeerCertificate = function translatePeerCertificate(c) {
  if (!c) return null;

  if (!util.isUndefined(c.issuer)) c.issuer = tls.parseCertString(c.issuer);
  if (!util.isUndefined(c.issuerCertificate) && c.issuerCertificate !== c) {
    c.issuerCertificate = translatePeerCertificate(c.issuerCertificate);
  }
  if (!util.isUndefined(c.subject)) c.subject = tls.parseCertString(c.subject);
  if (c.infoAccess) {
    var info = c.infoAccess;
    c.infoAccess = {};

    // "Key:value" lines; a key may repeat.
    info.replace(/([^\n:]*):([^\n]*)(?:\n|$)/g, function(all, key, val) {
      if (key === '__proto__') return;
      if (c.infoAccess.hasOwnProperty(key))
        c.infoAccess[key].push(val);
      else
        c.infoAccess[key] = [val];
    });
  }
  return c;
};
