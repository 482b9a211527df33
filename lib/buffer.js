'use strict';

var smalloc = process.binding('smalloc');
var binding = process.binding('buffer');
var util = require('util');

var alloc = smalloc.alloc;
var kMaxLength = smalloc.kMaxLength;
var internal = {};

exports.Buffer = Buffer;
exports.SlowBuffer = SlowBuffer;
exports.INSPECT_MAX_BYTES = 50;

// The engine gives a typed array its prototype only when the array is made, from the
// constructor it is made with: FastBuffer makes Uint8Arrays whose prototype is
// Buffer.prototype.
class FastBuffer extends Uint8Array {
  constructor(arrayBuffer, byteOffset, length) {
    super(arrayBuffer, byteOffset, length);
  }
}
FastBuffer.prototype.constructor = Buffer;
Buffer.prototype = FastBuffer.prototype;

binding.setupBufferJS(FastBuffer, internal);

// Blocks of their own are allocated natively (uninitialised, and never moved by the
// collector); this object lends them its prototype.
var ownBlockTemplate = Object.create(Buffer.prototype);

// The object that owns a block shared by several buffers (a pool, or a sliced buffer),
// kept on the block's ArrayBuffer.
var kOwner = Symbol('owner');

Buffer.poolSize = 8 * 1024;
var poolSize, poolOffset, allocPool, poolBlock;

// The pool is a Buffer itself, so that smalloc.dispose refuses to release it.
function createPool() {
  poolSize = Buffer.poolSize;
  allocPool = alloc(ownBlockTemplate, poolSize);
  poolBlock = allocPool.buffer;
  poolBlock[kOwner] = allocPool;
  poolOffset = 0;
}
createPool();

function isPooled(length) {
  return length > 0 && length <= (Buffer.poolSize >>> 1);
}

// `length` bytes from the pool when they are few, else a block of their own.
function allocate(length) {
  if (!isPooled(length))
    return alloc(ownBlockTemplate, length);
  if (length > poolSize - poolOffset)
    createPool();
  var buf = new FastBuffer(poolBlock, poolOffset, length);
  poolOffset = (poolOffset + length + 7) & ~7;
  return buf;
}

function Buffer(subject, encoding) {
  if (!(this instanceof Buffer))
    return new Buffer(subject, encoding);

  var length;
  if (typeof subject === 'number') {
    length = +subject;
  } else if (typeof subject === 'string') {
    if (typeof encoding !== 'string' || encoding.length === 0)
      encoding = 'utf8';
    length = Buffer.byteLength(subject, encoding);
  } else if (typeof subject === 'object' && subject !== null) {
    if (subject.type === 'Buffer' && Array.isArray(subject.data))
      subject = subject.data;
    length = +subject.length;
  } else {
    throw new TypeError('must start with number, buffer, array or string');
  }

  if (length > kMaxLength) {
    throw new RangeError('Attempt to allocate Buffer larger than maximum size: 0x' +
                         kMaxLength.toString(16) + ' bytes');
  }
  if (length < 0)
    length = 0;
  else
    length >>>= 0;

  if (typeof subject === 'string')
    return fromString(subject, encoding, length);

  var buf = allocate(length);
  if (typeof subject !== 'number') {
    if (subject instanceof Buffer) {
      subject.copy(buf, 0, 0, length);
    } else {
      for (var i = 0; i < length; i++)
        buf[i] = subject[i];
    }
  }
  return buf;
}

// Base64 and hex lengths are estimates: the buffer gets the bytes actually written.
function fromString(string, encoding, length) {
  var written;
  if (isPooled(length)) {
    if (length > poolSize - poolOffset)
      createPool();
    written = writeString(allocPool, string, poolOffset, length, encoding);
    var buf = new FastBuffer(poolBlock, poolOffset, written);
    poolOffset = (poolOffset + written + 7) & ~7;
    return buf;
  }
  var own = alloc(ownBlockTemplate, length);
  written = writeString(own, string, 0, length, encoding);
  return written === length ? own : new FastBuffer(own.buffer, 0, written);
}

function SlowBuffer(length) {
  length = length >>> 0;
  if (length > kMaxLength) {
    throw new RangeError('Attempt to allocate Buffer larger than maximum size: 0x' +
                         kMaxLength.toString(16) + ' bytes');
  }
  return alloc(ownBlockTemplate, length);
}


// Static methods

Buffer.isBuffer = function isBuffer(b) {
  return util.isBuffer(b);
};


Buffer.compare = function compare(a, b) {
  if (!(a instanceof Buffer) ||
      !(b instanceof Buffer))
    throw new TypeError('Arguments must be Buffers');

  return internal.compare(a, b);
};


Buffer.isEncoding = function(encoding) {
  switch ((encoding + '').toLowerCase()) {
    case 'hex':
    case 'utf8':
    case 'utf-8':
    case 'ascii':
    case 'binary':
    case 'base64':
    case 'ucs2':
    case 'ucs-2':
    case 'utf16le':
    case 'utf-16le':
    case 'raw':
      return true;

    default:
      return false;
  }
};


Buffer.concat = function(list, length) {
  if (!Array.isArray(list))
    throw new TypeError('list argument must be an Array of Buffers.');

  var i;
  if (length === undefined) {
    length = 0;
    for (i = 0; i < list.length; i++)
      length += list[i].length;
  } else {
    length = length >>> 0;
  }

  if (list.length === 0)
    return new Buffer(0);
  if (list.length === 1)
    return list[0];

  var buffer = new Buffer(length);
  var pos = 0;
  for (i = 0; i < list.length; i++) {
    var buf = list[i];
    buf.copy(buffer, pos);
    pos += buf.length;
  }

  return buffer;
};


Buffer.byteLength = function(str, enc) {
  str = str + '';
  switch (enc) {
    case 'ascii':
    case 'binary':
    case 'raw':
      return str.length;
    case 'ucs2':
    case 'ucs-2':
    case 'utf16le':
    case 'utf-16le':
      return str.length * 2;
    case 'hex':
      return str.length >>> 1;
    default:
      return internal.byteLength(str, enc);
  }
};


// The owner of the memory when it is shared: the pool, or the buffer that was sliced.
Object.defineProperty(Buffer.prototype, 'parent', {
  enumerable: true,
  configurable: true,
  get: function() {
    if (!ArrayBuffer.isView(this) || this.length === 0)
      return undefined;
    var owner = this.buffer[kOwner];
    return owner === this ? undefined : owner;
  }
});


// toString(encoding, start=0, end=buffer.length)
Buffer.prototype.toString = function(encoding, start, end) {
  var loweredCase = false;

  start = start >>> 0;
  end = end === undefined || end === Infinity ? this.length : end >>> 0;

  if (!encoding) encoding = 'utf8';
  if (end > this.length) end = this.length;
  if (end <= start) return '';

  for (;;) {
    switch (encoding) {
      case 'hex':
        return this.hexSlice(start, end);

      case 'utf8':
      case 'utf-8':
        return this.utf8Slice(start, end);

      case 'ascii':
        return this.asciiSlice(start, end);

      case 'binary':
        return this.binarySlice(start, end);

      case 'base64':
        return this.base64Slice(start, end);

      case 'ucs2':
      case 'ucs-2':
      case 'utf16le':
      case 'utf-16le':
        return this.ucs2Slice(start, end);

      default:
        if (loweredCase)
          throw new TypeError('Unknown encoding: ' + encoding);
        encoding = (encoding + '').toLowerCase();
        loweredCase = true;
    }
  }
};


Buffer.prototype.equals = function equals(b) {
  if (!(b instanceof Buffer))
    throw new TypeError('Argument must be a Buffer');

  return internal.compare(this, b) === 0;
};


Buffer.prototype.inspect = function inspect() {
  var str = '';
  var max = exports.INSPECT_MAX_BYTES;
  if (this.length > 0) {
    str = this.toString('hex', 0, max).match(/.{2}/g).join(' ');
    if (this.length > max)
      str += ' ... ';
  }
  return '<' + this.constructor.name + ' ' + str + '>';
};


Buffer.prototype.compare = function compare(b) {
  if (!(b instanceof Buffer))
    throw new TypeError('Argument must be a Buffer');

  return internal.compare(this, b);
};


Buffer.prototype.fill = function fill(val, start, end) {
  start = start >> 0;
  end = end === undefined ? this.length : end >> 0;

  if (start < 0 || end > this.length)
    throw new RangeError('out of range index');
  if (end <= start)
    return this;

  if (typeof val !== 'string') {
    val = val >>> 0;
  } else if (val.length === 1) {
    var code = val.charCodeAt(0);
    if (code < 256)
      val = code;
  }

  internal.fill(this, val, start, end);

  return this;
};


// Indexes replace these.
Buffer.prototype.get = util.deprecate(function get(offset) {
  offset = ~~offset;
  if (offset < 0 || offset >= this.length)
    throw new RangeError('index out of range');
  return this[offset];
}, '.get() is deprecated. Access using array indexes instead.');


Buffer.prototype.set = util.deprecate(function set(offset, v) {
  offset = ~~offset;
  if (offset < 0 || offset >= this.length)
    throw new RangeError('index out of range');
  return this[offset] = v;
}, '.set() is deprecated. Set using array indexes instead.');


// Writes `string` into `target` (a buffer, or the pool at an offset) with the binding's
// method for `encoding`, which is lower-cased once when it is not known as it stands.
function writeString(target, string, offset, length, encoding) {
  switch (encoding) {
    case 'hex':
      return target.hexWrite(string, offset, length);

    case 'utf8':
    case 'utf-8':
      return target.utf8Write(string, offset, length);

    case 'ascii':
      return target.asciiWrite(string, offset, length);

    case 'binary':
      return target.binaryWrite(string, offset, length);

    case 'base64':
      return target.base64Write(string, offset, length);

    case 'ucs2':
    case 'ucs-2':
    case 'utf16le':
    case 'utf-16le':
      return target.ucs2Write(string, offset, length);

    default:
      var lowered = (encoding + '').toLowerCase();
      if (lowered === encoding)
        throw new TypeError('Unknown encoding: ' + encoding);
      return writeString(target, string, offset, length, lowered);
  }
}


var warnOldWriteOrder = util.deprecate(function() {},
    '.write(string, encoding, offset, length) is deprecated.' +
    ' Use write(string[, offset[, length]][, encoding]) instead.');
Buffer.prototype.write = function(string, offset, length, encoding) {
  // write(string)
  if (offset === undefined) {
    encoding = 'utf8';
    length = this.length;
    offset = 0;

  // write(string, encoding)
  } else if (length === undefined && typeof offset === 'string') {
    encoding = offset;
    length = this.length;
    offset = 0;

  // write(string, offset[, length][, encoding])
  } else if (isFinite(offset)) {
    offset = offset >>> 0;
    if (isFinite(length)) {
      length = length >>> 0;
      if (encoding === undefined)
        encoding = 'utf8';
    } else {
      encoding = length;
      length = undefined;
    }

  // the old order: write(string, encoding, offset, length)
  } else {
    warnOldWriteOrder();

    var swap = encoding;
    encoding = offset;
    offset = length >>> 0;
    length = swap;
  }

  var remaining = this.length - offset;
  if (length === undefined || length > remaining)
    length = remaining;

  encoding = !!encoding ? (encoding + '').toLowerCase() : 'utf8';

  if (string.length > 0 && (length < 0 || offset < 0))
    throw new RangeError('attempt to write outside buffer bounds');

  return writeString(this, string, offset, length, encoding);
};


Buffer.prototype.toJSON = function() {
  return {
    type: 'Buffer',
    data: Array.prototype.slice.call(this, 0)
  };
};


// A view of the same memory: writes through either are seen by both.
Buffer.prototype.slice = function(start, end) {
  var len = this.length;
  start = ~~start;
  end = end === undefined ? len : ~~end;

  if (start < 0) {
    start += len;
    if (start < 0)
      start = 0;
  } else if (start > len) {
    start = len;
  }

  if (end < 0) {
    end += len;
    if (end < 0)
      end = 0;
  } else if (end > len) {
    end = len;
  }

  if (end < start)
    end = start;

  var block = this.buffer;
  if (end > start && block[kOwner] === undefined)
    block[kOwner] = this;
  return new FastBuffer(block, this.byteOffset + start, end - start);
};


function checkOffset(offset, ext, length) {
  if (offset + ext > length)
    throw new RangeError('index out of range');
}


Buffer.prototype.readUIntLE = function(offset, byteLength, noAssert) {
  offset = offset >>> 0;
  byteLength = byteLength >>> 0;
  if (!noAssert)
    checkOffset(offset, byteLength, this.length);

  var val = 0;
  var mul = 1;
  for (var i = 0; i < byteLength; i++) {
    val += this[offset + i] * mul;
    mul *= 0x100;
  }

  return val;
};


Buffer.prototype.readUIntBE = function(offset, byteLength, noAssert) {
  offset = offset >>> 0;
  byteLength = byteLength >>> 0;
  if (!noAssert)
    checkOffset(offset, byteLength, this.length);

  var val = 0;
  for (var i = 0; i < byteLength; i++)
    val = val * 0x100 + this[offset + i];

  return val;
};


Buffer.prototype.readUInt8 = function(offset, noAssert) {
  offset = offset >>> 0;
  if (!noAssert)
    checkOffset(offset, 1, this.length);
  return this[offset];
};


Buffer.prototype.readUInt16LE = function(offset, noAssert) {
  offset = offset >>> 0;
  if (!noAssert)
    checkOffset(offset, 2, this.length);
  return this[offset] | (this[offset + 1] << 8);
};


Buffer.prototype.readUInt16BE = function(offset, noAssert) {
  offset = offset >>> 0;
  if (!noAssert)
    checkOffset(offset, 2, this.length);
  return (this[offset] << 8) | this[offset + 1];
};


Buffer.prototype.readUInt32LE = function(offset, noAssert) {
  offset = offset >>> 0;
  if (!noAssert)
    checkOffset(offset, 4, this.length);

  return ((this[offset]) |
      (this[offset + 1] << 8) |
      (this[offset + 2] << 16)) +
      (this[offset + 3] * 0x1000000);
};


Buffer.prototype.readUInt32BE = function(offset, noAssert) {
  offset = offset >>> 0;
  if (!noAssert)
    checkOffset(offset, 4, this.length);

  return (this[offset] * 0x1000000) +
      ((this[offset + 1] << 16) |
      (this[offset + 2] << 8) |
      this[offset + 3]);
};


// Values at or above 2^(8 * byteLength - 1) are negative.
function toSigned(val, byteLength) {
  var limit = Math.pow(2, 8 * byteLength - 1);
  return val >= limit ? val - 2 * limit : val;
}


Buffer.prototype.readIntLE = function(offset, byteLength, noAssert) {
  byteLength = byteLength >>> 0;
  return toSigned(this.readUIntLE(offset, byteLength, noAssert), byteLength);
};


Buffer.prototype.readIntBE = function(offset, byteLength, noAssert) {
  byteLength = byteLength >>> 0;
  return toSigned(this.readUIntBE(offset, byteLength, noAssert), byteLength);
};


Buffer.prototype.readInt8 = function(offset, noAssert) {
  offset = offset >>> 0;
  if (!noAssert)
    checkOffset(offset, 1, this.length);
  var val = this[offset];
  return !(val & 0x80) ? val : val - 0x100;
};


Buffer.prototype.readInt16LE = function(offset, noAssert) {
  offset = offset >>> 0;
  if (!noAssert)
    checkOffset(offset, 2, this.length);
  var val = this[offset] | (this[offset + 1] << 8);
  return (val & 0x8000) ? val | 0xFFFF0000 : val;
};


Buffer.prototype.readInt16BE = function(offset, noAssert) {
  offset = offset >>> 0;
  if (!noAssert)
    checkOffset(offset, 2, this.length);
  var val = this[offset + 1] | (this[offset] << 8);
  return (val & 0x8000) ? val | 0xFFFF0000 : val;
};


Buffer.prototype.readInt32LE = function(offset, noAssert) {
  offset = offset >>> 0;
  if (!noAssert)
    checkOffset(offset, 4, this.length);

  return (this[offset]) |
      (this[offset + 1] << 8) |
      (this[offset + 2] << 16) |
      (this[offset + 3] << 24);
};


Buffer.prototype.readInt32BE = function(offset, noAssert) {
  offset = offset >>> 0;
  if (!noAssert)
    checkOffset(offset, 4, this.length);

  return (this[offset] << 24) |
      (this[offset + 1] << 16) |
      (this[offset + 2] << 8) |
      (this[offset + 3]);
};


// Floating-point numbers go through the binding.
function floatReader(read, size) {
  return function(offset, noAssert) {
    offset = offset >>> 0;
    if (!noAssert)
      checkOffset(offset, size, this.length);
    return read(this, offset);
  };
}

Buffer.prototype.readFloatLE = floatReader(internal.readFloatLE, 4);
Buffer.prototype.readFloatBE = floatReader(internal.readFloatBE, 4);
Buffer.prototype.readDoubleLE = floatReader(internal.readDoubleLE, 8);
Buffer.prototype.readDoubleBE = floatReader(internal.readDoubleBE, 8);


function checkInt(buffer, value, offset, ext, max, min) {
  if (!(buffer instanceof Buffer))
    throw new TypeError('buffer must be a Buffer instance');
  if (value > max || value < min)
    throw new TypeError('value is out of bounds');
  if (offset + ext > buffer.length)
    throw new RangeError('index out of range');
}


// Stores the byteLength low bytes of a non-negative value; each element store keeps the
// low 8 bits.
function writeBytesLE(buf, value, offset, byteLength) {
  var mul = 1;
  for (var i = 0; i < byteLength; i++) {
    buf[offset + i] = (value / mul) >>> 0;
    mul *= 0x100;
  }
  return offset + byteLength;
}


function writeBytesBE(buf, value, offset, byteLength) {
  var mul = 1;
  for (var i = byteLength - 1; i >= 0; i--) {
    buf[offset + i] = (value / mul) >>> 0;
    mul *= 0x100;
  }
  return offset + byteLength;
}


Buffer.prototype.writeUIntLE = function(value, offset, byteLength, noAssert) {
  value = +value;
  offset = offset >>> 0;
  byteLength = byteLength >>> 0;
  if (!noAssert)
    checkInt(this, value, offset, byteLength, Math.pow(2, 8 * byteLength) - 1, 0);
  return writeBytesLE(this, value, offset, byteLength);
};


Buffer.prototype.writeUIntBE = function(value, offset, byteLength, noAssert) {
  value = +value;
  offset = offset >>> 0;
  byteLength = byteLength >>> 0;
  if (!noAssert)
    checkInt(this, value, offset, byteLength, Math.pow(2, 8 * byteLength) - 1, 0);
  return writeBytesBE(this, value, offset, byteLength);
};


Buffer.prototype.writeUInt8 = function(value, offset, noAssert) {
  value = +value;
  offset = offset >>> 0;
  if (!noAssert)
    checkInt(this, value, offset, 1, 0xff, 0);
  this[offset] = value;
  return offset + 1;
};


Buffer.prototype.writeUInt16LE = function(value, offset, noAssert) {
  value = +value;
  offset = offset >>> 0;
  if (!noAssert)
    checkInt(this, value, offset, 2, 0xffff, 0);
  this[offset] = value;
  this[offset + 1] = (value >>> 8);
  return offset + 2;
};


Buffer.prototype.writeUInt16BE = function(value, offset, noAssert) {
  value = +value;
  offset = offset >>> 0;
  if (!noAssert)
    checkInt(this, value, offset, 2, 0xffff, 0);
  this[offset] = (value >>> 8);
  this[offset + 1] = value;
  return offset + 2;
};


Buffer.prototype.writeUInt32LE = function(value, offset, noAssert) {
  value = +value;
  offset = offset >>> 0;
  if (!noAssert)
    checkInt(this, value, offset, 4, 0xffffffff, 0);
  this[offset + 3] = (value >>> 24);
  this[offset + 2] = (value >>> 16);
  this[offset + 1] = (value >>> 8);
  this[offset] = value;
  return offset + 4;
};


Buffer.prototype.writeUInt32BE = function(value, offset, noAssert) {
  value = +value;
  offset = offset >>> 0;
  if (!noAssert)
    checkInt(this, value, offset, 4, 0xffffffff, 0);
  this[offset] = (value >>> 24);
  this[offset + 1] = (value >>> 16);
  this[offset + 2] = (value >>> 8);
  this[offset + 3] = value;
  return offset + 4;
};


// Negative values are stored in two's complement over byteLength bytes.
function twosComplement(value, byteLength) {
  return value < 0 ? value + Math.pow(2, 8 * byteLength) : value;
}


Buffer.prototype.writeIntLE = function(value, offset, byteLength, noAssert) {
  value = +value;
  offset = offset >>> 0;
  byteLength = byteLength >>> 0;
  if (!noAssert) {
    var limit = Math.pow(2, 8 * byteLength - 1);
    checkInt(this, value, offset, byteLength, limit - 1, -limit);
  }
  return writeBytesLE(this, twosComplement(value, byteLength), offset, byteLength);
};


Buffer.prototype.writeIntBE = function(value, offset, byteLength, noAssert) {
  value = +value;
  offset = offset >>> 0;
  byteLength = byteLength >>> 0;
  if (!noAssert) {
    var limit = Math.pow(2, 8 * byteLength - 1);
    checkInt(this, value, offset, byteLength, limit - 1, -limit);
  }
  return writeBytesBE(this, twosComplement(value, byteLength), offset, byteLength);
};


Buffer.prototype.writeInt8 = function(value, offset, noAssert) {
  value = +value;
  offset = offset >>> 0;
  if (!noAssert)
    checkInt(this, value, offset, 1, 0x7f, -0x80);
  this[offset] = value;
  return offset + 1;
};


Buffer.prototype.writeInt16LE = function(value, offset, noAssert) {
  value = +value;
  offset = offset >>> 0;
  if (!noAssert)
    checkInt(this, value, offset, 2, 0x7fff, -0x8000);
  this[offset] = value;
  this[offset + 1] = (value >>> 8);
  return offset + 2;
};


Buffer.prototype.writeInt16BE = function(value, offset, noAssert) {
  value = +value;
  offset = offset >>> 0;
  if (!noAssert)
    checkInt(this, value, offset, 2, 0x7fff, -0x8000);
  this[offset] = (value >>> 8);
  this[offset + 1] = value;
  return offset + 2;
};


Buffer.prototype.writeInt32LE = function(value, offset, noAssert) {
  value = +value;
  offset = offset >>> 0;
  if (!noAssert)
    checkInt(this, value, offset, 4, 0x7fffffff, -0x80000000);
  this[offset] = value;
  this[offset + 1] = (value >>> 8);
  this[offset + 2] = (value >>> 16);
  this[offset + 3] = (value >>> 24);
  return offset + 4;
};


Buffer.prototype.writeInt32BE = function(value, offset, noAssert) {
  value = +value;
  offset = offset >>> 0;
  if (!noAssert)
    checkInt(this, value, offset, 4, 0x7fffffff, -0x80000000);
  this[offset] = (value >>> 24);
  this[offset + 1] = (value >>> 16);
  this[offset + 2] = (value >>> 8);
  this[offset + 3] = value;
  return offset + 4;
};


function floatWriter(write, size) {
  return function(val, offset, noAssert) {
    val = +val;
    offset = offset >>> 0;
    if (!noAssert) {
      if (!(this instanceof Buffer))
        throw new TypeError('buffer must be a Buffer instance');
      checkOffset(offset, size, this.length);
    }
    return write(this, val, offset);
  };
}

Buffer.prototype.writeFloatLE = floatWriter(internal.writeFloatLE, 4);
Buffer.prototype.writeFloatBE = floatWriter(internal.writeFloatBE, 4);
Buffer.prototype.writeDoubleLE = floatWriter(internal.writeDoubleLE, 8);
Buffer.prototype.writeDoubleBE = floatWriter(internal.writeDoubleBE, 8);
