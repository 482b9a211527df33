// The tls module: TLS servers and clients over the network module, secure contexts, and the
// helpers for cipher lists, protocol lists and server identity checks.
'use strict';

var net = require('net');
var url = require('url');
var util = require('util');

exports.CLIENT_RENEG_LIMIT = 3;
exports.CLIENT_RENEG_WINDOW = 600;

exports.SLAB_BUFFER_SIZE = 10 * 1024 * 1024;

// Forward-secret AEAD suites only: OpenSSL's TLS 1.3 suites, then ECDHE and DHE with AES-GCM
// and ChaCha20-Poly1305 for TLS 1.2.
exports.DEFAULT_CIPHERS = [
  'TLS_AES_256_GCM_SHA384',
  'TLS_CHACHA20_POLY1305_SHA256',
  'TLS_AES_128_GCM_SHA256',
  'ECDHE-ECDSA-AES128-GCM-SHA256',
  'ECDHE-RSA-AES128-GCM-SHA256',
  'ECDHE-ECDSA-AES256-GCM-SHA384',
  'ECDHE-RSA-AES256-GCM-SHA384',
  'ECDHE-ECDSA-CHACHA20-POLY1305',
  'ECDHE-RSA-CHACHA20-POLY1305',
  'DHE-RSA-AES128-GCM-SHA256',
  'DHE-RSA-AES256-GCM-SHA384',
  'DHE-RSA-CHACHA20-POLY1305'
].join(':');

exports.DEFAULT_ECDH_CURVE = 'prime256v1';

exports.getCiphers = function() {
  var names = process.binding('crypto').getSSLCiphers();
  var seen = {};
  var result = [];
  for (var i = 0; i < names.length; i++) {
    var name = names[i];
    if (/^[0-9A-Z\-]+$/.test(name)) name = name.toLowerCase();
    if (seen[name] !== true) {
      seen[name] = true;
      result.push(name);
    }
  }
  return result.sort();
};

// An array of protocol names becomes one Buffer of length-prefixed names.
function protocolListBuffer(protocols) {
  if (!Array.isArray(protocols)) return protocols;
  var parts = protocols.map(function(p) { return new Buffer(p); });
  var buff = new Buffer(parts.reduce(function(n, b) { return n + 1 + b.length; }, 0));
  var offset = 0;
  parts.forEach(function(b) {
    if (b.length > 255) throw new RangeError('Protocol name too long: ' + b.toString());
    buff[offset++] = b.length;
    b.copy(buff, offset);
    offset += b.length;
  });
  return buff;
}
exports._protocolListBuffer = protocolListBuffer;

exports.convertNPNProtocols = function convertNPNProtocols(NPNProtocols, out) {
  NPNProtocols = protocolListBuffer(NPNProtocols);
  if (util.isBuffer(NPNProtocols)) out.NPNProtocols = NPNProtocols;
};

exports.convertALPNProtocols = function convertALPNProtocols(ALPNProtocols, out) {
  ALPNProtocols = protocolListBuffer(ALPNProtocols);
  if (util.isBuffer(ALPNProtocols)) out.ALPNProtocols = ALPNProtocols;
};

// Characters after which a "*" stands for a run of name characters.
var wildcardFollowers = /[a-z0-9._\\\]^]/;

function regexpEscape(ch) {
  return /[.*+?^${}()|[\]\\\-]/.test(ch) ? '\\' + ch : ch;
}

// A certificate name as a pattern for a host name with a trailing dot.
function nameRegExp(host, wildcards) {
  if (!/\.$/.test(host)) host += '.';

  if (!wildcards && /\*/.test(host)) return /$./;
  // The wildcard only in the first label, once, and with at least two labels after it.
  if (/\*/.test(host) && (/\*.*\*/.test(host) || /\..*\*/.test(host))) return /$./;
  if (/\*/.test(host) && !/\*[^.]*\.[^.]+\.[^.]+/.test(host)) return /$./;

  var source = '';
  for (var i = 0; i < host.length; i++) {
    var ch = host[i];
    var next = host[i + 1];
    if (ch === '*' && next !== undefined && wildcardFollowers.test(next)) {
      source += '[a-z0-9\\-_]*' + regexpEscape(next);
      i++;
    } else {
      source += regexpEscape(ch);
    }
  }
  return new RegExp('^' + source + '$', 'i');
}

exports.checkServerIdentity = function checkServerIdentity(host, cert) {
  var dnsNames = [];
  var uriNames = [];
  var ips = [];
  var matchCN = true;
  var valid = false;
  var reason = 'Unknown reason';

  if (cert.subjectaltname) {
    cert.subjectaltname.split(/, /g).forEach(function(altname) {
      var option = altname.match(/^(DNS|IP Address|URI):(.*)$/);
      if (!option) return;
      if (option[1] === 'DNS') {
        dnsNames.push(option[2]);
      } else if (option[1] === 'IP Address') {
        ips.push(option[2]);
      } else if (option[1] === 'URI') {
        var uri = url.parse(option[2]);
        if (uri) uriNames.push(uri.hostname);
      }
    });
  }

  if (net.isIP(host)) {
    valid = ips.some(function(ip) { return ip === host; });
    if (!valid) {
      reason = util.format('IP: %s is not in the cert\'s list: %s', host, ips.join(', '));
    }
  } else {
    if (!/\.$/.test(host)) host += '.';

    var patterns = dnsNames.map(function(name) { return nameRegExp(name, true); });
    patterns = patterns.concat(uriNames.map(function(name) { return nameRegExp(name, false); }));
    matchCN = patterns.length === 0;

    if (matchCN) {
      var commonNames = cert.subject ? cert.subject.CN : undefined;
      if (Array.isArray(commonNames)) {
        commonNames.forEach(function(cn) { patterns.push(nameRegExp(cn, true)); });
      } else if (commonNames) {
        patterns.push(nameRegExp(commonNames, true));
      }
    }

    valid = patterns.some(function(re) { return re.test(host); });

    if (!valid) {
      if (cert.subjectaltname) {
        reason = util.format('Host: %s is not in the cert\'s altnames: %s', host,
                             cert.subjectaltname);
      } else {
        reason = util.format('Host: %s is not cert\'s CN: %s', host,
                             cert.subject ? cert.subject.CN : undefined);
      }
    }
  }

  if (!valid) {
    var err = new Error(util.format('Hostname/IP doesn\'t match certificate\'s altnames: %j',
                                    reason));
    err.reason = reason;
    err.host = host;
    err.cert = cert;
    return err;
  }
};

exports.parseCertString = function parseCertString(s) {
  var out = {};
  var parts = s.split('\n');
  for (var i = 0, len = parts.length; i < len; i++) {
    var sepIndex = parts[i].indexOf('=');
    if (sepIndex > 0) {
      var key = parts[i].slice(0, sepIndex);
      var value = parts[i].slice(sepIndex + 1);
      if (key in out) {
        if (!Array.isArray(out[key])) out[key] = [out[key]];
        out[key].push(value);
      } else {
        out[key] = value;
      }
    }
  }
  return out;
};

var common = require('_tls_common');
exports.createSecureContext = common.createSecureContext;
exports.SecureContext = common.SecureContext;

var tlsWrap = require('_tls_wrap');
exports.TLSSocket = tlsWrap.TLSSocket;
exports.Server = tlsWrap.Server;
exports.createServer = tlsWrap.createServer;
exports.connect = tlsWrap.connect;
exports.createSecurePair = require('_tls_legacy').createSecurePair;
