// The crypto module: hashes, HMACs, ciphers, signatures, key agreement, key derivation and
// random bytes over the native crypto binding, with their encodings; hashes, HMACs and
// ciphers are also transform streams, signers and verifiers writable ones.
'use strict';

exports.DEFAULT_ENCODING = 'buffer';

var binding;
try {
  binding = process.binding('crypto');
} catch (e) {
  throw new Error('kesh.js not compiled with openssl crypto support.');
}

var assert = require('assert');
var constants = process.binding('constants');
var stream = require('stream');
var StringDecoder = require('string_decoder').StringDecoder;
var util = require('util');

// Characters that one byte per character cannot hold: a string with one of them that comes
// without an encoding is read as UTF-8, so that different texts never give the same bytes.
var wideChar = /[^\u0000-\u00ff]/;

// 'latin1' is the newer name of 'binary'; the native side knows the older one.
function bytesEncoding(encoding) {
  return encoding === 'latin1' ? 'binary' : encoding;
}

// The encoding of a chunk written to a stream: 'buffer' for strings written without one, which
// the native side settles per string.
function chunkEncoding(encoding) {
  return encoding === 'buffer' ? undefined : bytesEncoding(encoding);
}

// The encoding of string input: the caller's, else the module default; 'buffer' and the
// default 'binary' mean "none given", which the native side settles per string.
function inputEncoding(encoding) {
  if (encoding) return chunkEncoding(encoding);
  encoding = exports.DEFAULT_ENCODING;
  return encoding === 'buffer' || encoding === 'binary' ? undefined : bytesEncoding(encoding);
}

function toBuf(value, encoding) {
  if (typeof value !== 'string') return value;
  if (!encoding || encoding === 'buffer')
    encoding = wideChar.test(value) ? 'utf8' : 'binary';
  return new Buffer(value, bytesEncoding(encoding));
}
exports._toBuf = toBuf;

function toBase64Url(base64) {
  return base64.replace(/=+$/, '').replace(/\+/g, '-').replace(/\//g, '_');
}

// Bytes that the native side produced as a Buffer, in the output encoding asked for.
function encodeBytes(buffer, encoding) {
  encoding = encoding || exports.DEFAULT_ENCODING;
  if (encoding === 'buffer') return buffer;
  if (encoding === 'base64url') return toBase64Url(buffer.toString('base64'));
  return buffer.toString(bytesEncoding(encoding));
}

// A digest from a native digest(encoding) call, in any output encoding.
function nativeDigest(handle, encoding) {
  encoding = encoding || exports.DEFAULT_ENCODING;
  if (encoding === 'base64url') return toBase64Url(handle.digest('base64'));
  return handle.digest(bytesEncoding(encoding));
}


// A transform stream whose stream state is made when something first touches it, so that a
// hash used only through update and digest never pays for it.
function LazyTransform(options) {
  this._options = options;
}
util.inherits(LazyTransform, stream.Transform);

['_readableState', '_writableState', '_transformState'].forEach(function(prop) {
  Object.defineProperty(LazyTransform.prototype, prop, {
    get: function() {
      stream.Transform.call(this, this._options);
      // Strings written without an encoding go to update as if it had been called without one.
      this._writableState.decodeStrings = false;
      this._writableState.defaultEncoding = 'buffer';
      return this[prop];
    },
    set: function(value) {
      Object.defineProperty(this, prop, {
        value: value, enumerable: true, configurable: true, writable: true
      });
    },
    configurable: true,
    enumerable: true
  });
});


exports.createHash = exports.Hash = Hash;
function Hash(algorithm, options) {
  if (!(this instanceof Hash)) return new Hash(algorithm, options);
  this._handle = new binding.Hash(algorithm);
  LazyTransform.call(this, options);
}
util.inherits(Hash, LazyTransform);

Hash.prototype._transform = function(chunk, encoding, callback) {
  this._handle.update(chunk, chunkEncoding(encoding));
  callback();
};

Hash.prototype._flush = function(callback) {
  var encoding = this._readableState.encoding || 'buffer';
  this.push(this._handle.digest(encoding), encoding);
  callback();
};

Hash.prototype.update = function(data, encoding) {
  this._handle.update(data, inputEncoding(encoding));
  return this;
};

Hash.prototype.digest = function(outputEncoding) {
  return nativeDigest(this._handle, outputEncoding);
};

// A new hash that carries on from this one's state; this one goes on unchanged.
Hash.prototype.copy = function(options) {
  var copy = Object.create(Hash.prototype);
  copy._handle = new binding.Hash(this._handle);
  LazyTransform.call(copy, options);
  return copy;
};


exports.createHmac = exports.Hmac = Hmac;
function Hmac(hmac, key, options) {
  if (!(this instanceof Hmac)) return new Hmac(hmac, key, options);
  this._handle = new binding.Hmac();
  this._handle.init(hmac, toBuf(key));
  LazyTransform.call(this, options);
}
util.inherits(Hmac, LazyTransform);

Hmac.prototype.update = Hash.prototype.update;
Hmac.prototype.digest = Hash.prototype.digest;
Hmac.prototype._flush = Hash.prototype._flush;
Hmac.prototype._transform = Hash.prototype._transform;


// The string decoder of a cipher's string output, made on first use; one object keeps one
// output encoding, since a character may be split across calls.
function getDecoder(decoder, encoding) {
  if (encoding === 'utf-8') encoding = 'utf8';
  encoding = bytesEncoding(encoding);
  decoder = decoder || new StringDecoder(encoding);
  assert(decoder.encoding === encoding, 'Cannot change encoding');
  return decoder;
}

// The four cipher kinds share everything but their set-up.
function CipherCommon() {}
util.inherits(CipherCommon, LazyTransform);

CipherCommon.prototype._transform = function(chunk, encoding, callback) {
  this.push(this._handle.update(chunk, chunkEncoding(encoding)));
  callback();
};

CipherCommon.prototype._flush = function(callback) {
  try {
    this.push(this._handle.final());
  } catch (e) {
    callback(e);
    return;
  }
  callback();
};

CipherCommon.prototype.update = function(data, inputEnc, outputEnc) {
  outputEnc = outputEnc || exports.DEFAULT_ENCODING;
  var ret = this._handle.update(data, inputEncoding(inputEnc));
  if (outputEnc && outputEnc !== 'buffer') {
    this._decoder = getDecoder(this._decoder, outputEnc);
    ret = this._decoder.write(ret);
  }
  return ret;
};

CipherCommon.prototype.final = function(outputEnc) {
  outputEnc = outputEnc || exports.DEFAULT_ENCODING;
  var ret = this._handle.final();
  if (outputEnc && outputEnc !== 'buffer') {
    this._decoder = getDecoder(this._decoder, outputEnc);
    ret = this._decoder.end(ret);
  }
  return ret;
};

CipherCommon.prototype.setAutoPadding = function(ap) {
  this._handle.setAutoPadding(ap);
  return this;
};

function setUpCipher(self, encrypt, options) {
  self._handle = new binding.CipherBase(encrypt);
  self._decoder = null;
  LazyTransform.call(self, options);
}

exports.createCipher = exports.Cipher = Cipher;
function Cipher(cipher, password, options) {
  if (!(this instanceof Cipher)) return new Cipher(cipher, password, options);
  setUpCipher(this, true, options);
  this._handle.init(cipher, toBuf(password));
}
util.inherits(Cipher, CipherCommon);

exports.createDecipher = exports.Decipher = Decipher;
function Decipher(cipher, password, options) {
  if (!(this instanceof Decipher)) return new Decipher(cipher, password, options);
  setUpCipher(this, false, options);
  this._handle.init(cipher, toBuf(password));
}
util.inherits(Decipher, CipherCommon);
Decipher.prototype.finaltol = CipherCommon.prototype.final;

// The authenticated modes' tag and additional data, for the kinds that take a key and IV.
var authMethods = {
  getAuthTag: function() {
    return this._handle.getAuthTag();
  },
  setAuthTag: function(tagbuf) {
    this._handle.setAuthTag(tagbuf);
  },
  setAAD: function(aadbuf) {
    this._handle.setAAD(aadbuf);
  }
};

exports.createCipheriv = exports.Cipheriv = Cipheriv;
function Cipheriv(cipher, key, iv, options) {
  if (!(this instanceof Cipheriv)) return new Cipheriv(cipher, key, iv, options);
  setUpCipher(this, true, options);
  this._handle.initiv(cipher, toBuf(key), toBuf(iv));
}
util.inherits(Cipheriv, CipherCommon);
util._extend(Cipheriv.prototype, authMethods);

exports.createDecipheriv = exports.Decipheriv = Decipheriv;
function Decipheriv(cipher, key, iv, options) {
  if (!(this instanceof Decipheriv)) return new Decipheriv(cipher, key, iv, options);
  setUpCipher(this, false, options);
  this._handle.initiv(cipher, toBuf(key), toBuf(iv));
}
util.inherits(Decipheriv, CipherCommon);
util._extend(Decipheriv.prototype, authMethods);
Decipheriv.prototype.finaltol = CipherCommon.prototype.final;


exports.createSign = exports.Sign = Sign;
function Sign(algorithm, options) {
  if (!(this instanceof Sign)) return new Sign(algorithm, options);
  this._handle = new binding.Sign();
  this._handle.init(algorithm);
  stream.Writable.call(this, options);
}
util.inherits(Sign, stream.Writable);

Sign.prototype._write = function(chunk, encoding, callback) {
  this._handle.update(chunk, chunkEncoding(encoding));
  callback();
};

Sign.prototype.update = Hash.prototype.update;

Sign.prototype.sign = function(options, encoding) {
  if (!options) throw new Error('No key provided to sign');
  var key = options.key || options;
  var passphrase = options.passphrase || null;
  return encodeBytes(this._handle.sign(toBuf(key), null, passphrase), encoding);
};

exports.createVerify = exports.Verify = Verify;
function Verify(algorithm, options) {
  if (!(this instanceof Verify)) return new Verify(algorithm, options);
  this._handle = new binding.Verify();
  this._handle.init(algorithm);
  stream.Writable.call(this, options);
}
util.inherits(Verify, stream.Writable);

Verify.prototype._write = Sign.prototype._write;
Verify.prototype.update = Sign.prototype.update;

Verify.prototype.verify = function(object, signature, sigEncoding) {
  sigEncoding = bytesEncoding(sigEncoding || exports.DEFAULT_ENCODING);
  return this._handle.verify(toBuf(object), toBuf(signature, sigEncoding));
};


exports.pbkdf2 = function(password, salt, iterations, keylen, digest, callback) {
  if (typeof digest === 'function') {
    callback = digest;
    digest = undefined;
  }
  if (typeof callback !== 'function') throw new Error('No callback provided to pbkdf2');
  return pbkdf2(password, salt, iterations, keylen, digest, callback);
};

exports.pbkdf2Sync = function(password, salt, iterations, keylen, digest) {
  return pbkdf2(password, salt, iterations, keylen, digest);
};

function pbkdf2(password, salt, iterations, keylen, digest, callback) {
  password = toBuf(password);
  salt = toBuf(salt);
  var encoding = exports.DEFAULT_ENCODING;
  if (encoding === 'buffer')
    return binding.PBKDF2(password, salt, iterations, keylen, digest, callback);
  if (!callback)
    return encodeBytes(binding.PBKDF2(password, salt, iterations, keylen, digest), encoding);
  binding.PBKDF2(password, salt, iterations, keylen, digest, function(err, key) {
    callback(err, key && encodeBytes(key, encoding));
  });
}


exports.publicEncrypt = function(options, buffer) {
  var key = options.key || options;
  var padding = options.padding || constants.RSA_PKCS1_OAEP_PADDING;
  return binding.publicEncrypt(toBuf(key), buffer, padding);
};

exports.privateDecrypt = function(options, buffer) {
  var key = options.key || options;
  var passphrase = options.passphrase || null;
  var padding = options.padding || constants.RSA_PKCS1_OAEP_PADDING;
  return binding.privateDecrypt(toBuf(key), buffer, padding, passphrase);
};


var DH_GENERATOR = 2;

exports.createDiffieHellman = exports.DiffieHellman = DiffieHellman;
function DiffieHellman(sizeOrKey, keyEncoding, generator, genEncoding) {
  if (!(this instanceof DiffieHellman))
    return new DiffieHellman(sizeOrKey, keyEncoding, generator, genEncoding);
  if (!Buffer.isBuffer(sizeOrKey) && typeof sizeOrKey !== 'number' &&
      typeof sizeOrKey !== 'string')
    throw new TypeError('First argument should be number, string or Buffer');
  // An encoding that is not one moves the arguments along: it is the generator.
  if (keyEncoding) {
    if (typeof keyEncoding !== 'string' ||
        (!Buffer.isEncoding(bytesEncoding(keyEncoding)) && keyEncoding !== 'buffer')) {
      genEncoding = generator;
      generator = keyEncoding;
      keyEncoding = false;
    }
  }
  keyEncoding = keyEncoding || exports.DEFAULT_ENCODING;
  genEncoding = genEncoding || exports.DEFAULT_ENCODING;
  if (typeof sizeOrKey !== 'number') sizeOrKey = toBuf(sizeOrKey, keyEncoding);
  if (!generator) generator = DH_GENERATOR;
  else if (typeof generator !== 'number') generator = toBuf(generator, genEncoding);
  this._handle = new binding.DiffieHellman(sizeOrKey, generator);
  Object.defineProperty(this, 'verifyError', {
    enumerable: true, value: this._handle.verifyError, writable: false
  });
}

exports.DiffieHellmanGroup = exports.createDiffieHellmanGroup = exports.getDiffieHellman =
    DiffieHellmanGroup;
function DiffieHellmanGroup(name) {
  if (!(this instanceof DiffieHellmanGroup)) return new DiffieHellmanGroup(name);
  this._handle = new binding.DiffieHellmanGroup(name);
  Object.defineProperty(this, 'verifyError', {
    enumerable: true, value: this._handle.verifyError, writable: false
  });
}

DiffieHellmanGroup.prototype.generateKeys = DiffieHellman.prototype.generateKeys =
    function(encoding) {
  return encodeBytes(this._handle.generateKeys(), encoding);
};

DiffieHellmanGroup.prototype.computeSecret = DiffieHellman.prototype.computeSecret =
    function(key, inEnc, outEnc) {
  return encodeBytes(this._handle.computeSecret(toBuf(key, bytesEncoding(inEnc))), outEnc);
};

['getPrime', 'getGenerator', 'getPublicKey', 'getPrivateKey'].forEach(function(name) {
  DiffieHellmanGroup.prototype[name] = DiffieHellman.prototype[name] = function(encoding) {
    return encodeBytes(this._handle[name](), encoding);
  };
});

DiffieHellman.prototype.setPublicKey = function(key, encoding) {
  this._handle.setPublicKey(toBuf(key, bytesEncoding(encoding)));
  return this;
};

DiffieHellman.prototype.setPrivateKey = function(key, encoding) {
  this._handle.setPrivateKey(toBuf(key, bytesEncoding(encoding)));
  return this;
};


exports.createECDH = function(curve) {
  return new ECDH(curve);
};

function ECDH(curve) {
  if (typeof curve !== 'string') throw new TypeError('curve should be a string');
  this._handle = new binding.ECDH(curve);
}

ECDH.prototype.computeSecret = DiffieHellman.prototype.computeSecret;
ECDH.prototype.setPrivateKey = DiffieHellman.prototype.setPrivateKey;
ECDH.prototype.setPublicKey = DiffieHellman.prototype.setPublicKey;
ECDH.prototype.getPrivateKey = DiffieHellman.prototype.getPrivateKey;

ECDH.prototype.generateKeys = function(encoding, format) {
  this._handle.generateKeys();
  return this.getPublicKey(encoding, format);
};

ECDH.prototype.getPublicKey = function(encoding, format) {
  var f;
  if (format) {
    if (typeof format === 'number') f = format;
    else if (format === 'compressed') f = constants.POINT_CONVERSION_COMPRESSED;
    else if (format === 'hybrid') f = constants.POINT_CONVERSION_HYBRID;
    else if (format === 'uncompressed') f = constants.POINT_CONVERSION_UNCOMPRESSED;
    else throw new TypeError('Bad format: ' + format);
  } else {
    f = constants.POINT_CONVERSION_UNCOMPRESSED;
  }
  return encodeBytes(this._handle.getPublicKey(f), encoding);
};


exports.Certificate = Certificate;
function Certificate() {
  if (!(this instanceof Certificate)) return new Certificate();
  this._handle = new binding.Certificate();
}

Certificate.prototype.verifySpkac = function(object) {
  return this._handle.verifySpkac(object);
};

Certificate.prototype.exportPublicKey = function(object, encoding) {
  return this._handle.exportPublicKey(toBuf(object, encoding));
};

Certificate.prototype.exportChallenge = function(object, encoding) {
  return this._handle.exportChallenge(toBuf(object, encoding));
};


exports.setEngine = function setEngine(id, flags) {
  if (typeof id !== 'string') throw new TypeError('id should be a string');
  if (flags && typeof flags !== 'number')
    throw new TypeError('flags should be a number, if present');
  flags = flags >>> 0;
  // 0 means every kind of algorithm.
  if (flags === 0) flags = constants.ENGINE_METHOD_ALL;
  return binding.setEngine(id, flags);
};


exports.randomBytes = exports.rng = binding.randomBytes;
exports.pseudoRandomBytes = exports.prng = binding.pseudoRandomBytes;

// The bytes of a Buffer, typed array or DataView, as a Uint8Array over the same memory, and
// the size of one of its elements (offsets and sizes count elements).
function byteView(buf) {
  if (!ArrayBuffer.isView(buf))
    throw new TypeError('buf must be a Buffer, typed array or DataView');
  var view = buf instanceof Uint8Array ? buf :
      new Uint8Array(buf.buffer, buf.byteOffset, buf.byteLength);
  return { bytes: view, unit: buf.BYTES_PER_ELEMENT || 1 };
}

// Buffer.prototype.set is the old element setter; this is the typed-array copy.
var copyInto = Uint8Array.prototype.set;

function checkRange(value, name, max) {
  if (typeof value !== 'number' || value !== value)
    throw new TypeError(name + ' must be a number');
  if (value < 0 || value > max || Math.floor(value) !== value)
    throw new RangeError(name + ' is out of range');
}

// [start, end) in bytes of a fill of `buf` from element `offset`, `size` elements long.
function fillRange(view, offset, size) {
  var length = view.bytes.length / view.unit;
  if (offset === undefined) offset = 0;
  checkRange(offset, 'offset', length);
  if (size === undefined) size = length - offset;
  checkRange(size, 'size', length - offset);
  return [offset * view.unit, (offset + size) * view.unit];
}

exports.randomFillSync = function(buf, offset, size) {
  var view = byteView(buf);
  var range = fillRange(view, offset, size);
  copyInto.call(view.bytes, binding.randomBytes(range[1] - range[0]), range[0]);
  return buf;
};

exports.randomFill = function(buf, offset, size, callback) {
  if (typeof offset === 'function') {
    callback = offset;
    offset = size = undefined;
  } else if (typeof size === 'function') {
    callback = size;
    size = undefined;
  }
  if (typeof callback !== 'function') throw new TypeError('callback must be a function');
  var view = byteView(buf);
  var range = fillRange(view, offset, size);
  // The bytes are made apart and copied in on the loop thread: script memory never reaches
  // another thread.
  binding.randomBytes(range[1] - range[0], function(err, bytes) {
    if (err) return callback(err);
    copyInto.call(view.bytes, bytes, range[0]);
    callback(null, buf);
  });
};

var integerArray = /^(Int8|Uint8|Uint8Clamped|Int16|Uint16|Int32|Uint32|BigInt64|BigUint64)Array$/;

exports.getRandomValues = function(array) {
  var kind = array !== null && typeof array === 'object' &&
      Object.prototype.toString.call(array).slice(8, -1);
  if (!ArrayBuffer.isView(array) || !integerArray.test(kind))
    throw new TypeError('The data argument must be an integer-type typed array');
  if (array.byteLength > 65536)
    throw new RangeError('The ArrayBufferView\'s byte length (' + array.byteLength +
                         ') exceeds the number of bytes of entropy available (65536)');
  return exports.randomFillSync(array);
};

var hexByte = [];
for (var i = 0; i < 256; i++) hexByte.push((i < 16 ? '0' : '') + i.toString(16));

// A version 4 UUID: 122 random bits.
exports.randomUUID = function() {
  var b = binding.randomBytes(16);
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  var h = hexByte;
  return h[b[0]] + h[b[1]] + h[b[2]] + h[b[3]] + '-' + h[b[4]] + h[b[5]] + '-' +
      h[b[6]] + h[b[7]] + '-' + h[b[8]] + h[b[9]] + '-' +
      h[b[10]] + h[b[11]] + h[b[12]] + h[b[13]] + h[b[14]] + h[b[15]];
};

// 48-bit draws, the ones at the top that would favour low results thrown away.
var kRandomIntRange = 0x1000000000000;

function drawInt(bytes, min, range) {
  var limit = kRandomIntRange - (kRandomIntRange % range);
  for (var i = 0; i + 6 <= bytes.length; i += 6) {
    var x = bytes.readUIntBE(i, 6);
    if (x < limit) return min + (x % range);
  }
  return undefined;
}

// randomInt([min, ] max[, callback]): an integer in [min, max)
exports.randomInt = function(min, max, callback) {
  if (max === undefined || typeof max === 'function') {
    callback = max;
    max = min;
    min = 0;
  }
  if (!Number.isSafeInteger(min)) throw new TypeError('min must be a safe integer');
  if (!Number.isSafeInteger(max)) throw new TypeError('max must be a safe integer');
  if (max <= min) throw new RangeError('max must be greater than min');
  var range = max - min;
  if (range > kRandomIntRange) throw new RangeError('max - min must be at most 2^48');
  if (callback !== undefined && typeof callback !== 'function')
    throw new TypeError('callback must be a function');
  if (!callback) {
    for (;;) {
      var n = drawInt(binding.randomBytes(48), min, range);
      if (n !== undefined) return n;
    }
  }
  binding.randomBytes(48, function again(err, bytes) {
    if (err) return callback(err);
    var n = drawInt(bytes, min, range);
    if (n === undefined) return binding.randomBytes(48, again);
    callback(null, n);
  });
};

exports.timingSafeEqual = function(a, b) {
  return binding.timingSafeEqual(byteView(a).bytes, byteView(b).bytes);
};


// Names that differ only in case ("SHA1", "sha1") are listed once: a name of capitals, digits
// and dashes counts as its lower-case form, and the greatest spelling stays.
function filterDuplicates(names) {
  var seen = {};
  names.forEach(function(name) {
    var key = /^[A-Z0-9-]*$/.test(name) ? name.toLowerCase() : name;
    if (!seen.hasOwnProperty(key) || seen[key] < name) seen[key] = name;
  });
  return Object.keys(seen).map(function(key) { return seen[key]; }).sort();
}

exports.getCiphers = function() {
  return filterDuplicates(binding.getCiphers());
};

exports.getHashes = function() {
  return filterDuplicates(binding.getHashes());
};
