// Certificates made at test time by the openssl tool, and the openssl s_server and s_client
// programs as real TLS peers.
'use strict';
var child_process = require('child_process');
var crypto = require('crypto');
var fs = require('fs');
var path = require('path');
var common = require('../../common');

var certs = null;

// The certificates of make-certs.sh, made once per test process.
exports.certs = function() {
  if (certs) return certs;
  var dir = path.join(common.tmpDir, 'certs');
  child_process.execFileSync('sh', [path.join(__dirname, 'make-certs.sh'), dir]);
  function read(name) { return fs.readFileSync(path.join(dir, name)); }
  certs = { dir: dir, ca: read('ca.pem'), crl: read('ca.crl'), pfx: read('server.pfx'),
            encryptedKey: read('client-encrypted.key') };
  ['server', 'client', 'expired', 'other', 'self'].forEach(function(name) {
    certs[name] = { key: read(name + '.key'), cert: read(name + '.pem'),
                    keyFile: path.join(dir, name + '.key'),
                    certFile: path.join(dir, name + '.pem') };
  });
  certs.caFile = path.join(dir, 'ca.pem');
  return certs;
};

var children = [];
process.on('exit', function() {
  children.forEach(function(child) {
    try { child.kill('SIGKILL'); } catch (e) {}
  });
});

function spawnOpenssl(args) {
  var child = child_process.spawn('openssl', args, { stdio: ['pipe', 'pipe', 'pipe'] });
  children.push(child);
  child.output = '';
  child.stdout.setEncoding('binary');
  child.stdout.on('data', function(d) { child.output += d; });
  child.stderr.setEncoding('binary');
  child.stderr.on('data', function(d) { child.output += d; });
  return child;
}

// openssl s_server on a free port; cb(port, child) once it accepts.
exports.sServer = function(args, cb) {
  var c = exports.certs();
  var child = spawnOpenssl(['s_server', '-accept', '0', '-key', c.server.keyFile,
                            '-cert', c.server.certFile].concat(args));
  var done = false;
  function check() {
    var m = /ACCEPT \S*:(\d+)/.exec(child.output);
    if (m && !done) {
      done = true;
      cb(+m[1], child);
    }
  }
  child.stdout.on('data', check);
  child.stderr.on('data', check);
  return child;
};

// openssl s_client to a local port; its output (and the server's) lands in child.output.
exports.sClient = function(port, args) {
  return spawnOpenssl(['s_client', '-connect', '127.0.0.1:' + port].concat(args));
};

// Calls cb once `child.output` matches `pattern`.
exports.waitFor = function(child, pattern, cb) {
  function check() {
    if (pattern.test(child.output)) {
      child.stdout.removeListener('data', check);
      child.stderr.removeListener('data', check);
      cb(child.output);
    }
  }
  child.stdout.on('data', check);
  child.stderr.on('data', check);
  check();
};

// Writes `total` pseudo-random bytes in chunks of varying size, waiting for "drain" when
// asked to; calls back with the digest of what it wrote.
exports.send = function(stream, total, seed, cb) {
  var hash = crypto.createHash('sha256');
  var sent = 0;
  var size = 1;
  (function write() {
    while (sent < total) {
      size = (size * 7 + seed) % 70000 + 1;
      var n = Math.min(size, total - sent);
      var chunk = crypto.pseudoRandomBytes(n);
      hash.update(chunk);
      sent += n;
      if (!stream.write(chunk)) return stream.once('drain', write);
    }
    cb(hash.digest('hex'));
  })();
};

// Calls back with the count and digest of what arrived once `total` bytes did.
exports.receive = function(stream, total, cb) {
  var hash = crypto.createHash('sha256');
  var received = 0;
  stream.on('data', function(d) {
    received += d.length;
    hash.update(d);
    if (received >= total) cb(received, hash.digest('hex'));
  });
};
