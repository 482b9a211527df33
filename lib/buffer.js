'use strict';

// The Buffer class: bytes outside the script heap, with the encodings, reads and writes of
// numbers, and SlowBuffer.

var smalloc = process.binding('smalloc');
var binding = process.binding('buffer');
var util = require('util');

var alloc = smalloc.alloc;
var typedArraySet = Uint8Array.prototype.set;
var typedIndexOf = Uint8Array.prototype.indexOf;
var typedLastIndexOf = Uint8Array.prototype.lastIndexOf;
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
    return stringBuffer(subject, encoding, length);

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
function stringBuffer(string, encoding, length) {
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


function checkSize(size) {
  if (typeof size !== 'number')
    throw new TypeError('The "size" argument must be of type number');
  if (!(size >= 0 && size <= kMaxLength))
    throw new RangeError('The value of "size" is out of range');
  return size >>> 0;
}

// Zeroed first, so that a fill of no bytes leaves no old memory; never from the pool.
Buffer.alloc = function(size, fill, encoding) {
  var buf = alloc(ownBlockTemplate, checkSize(size));
  if (buf.length > 0) {
    internal.fill(buf, 0, 0, buf.length);
    if (fill !== undefined && fill !== 0)
      buf.fill(fill, 0, buf.length, encoding);
  }
  return buf;
};

Buffer.allocUnsafe = function(size) {
  return allocate(checkSize(size));
};

Buffer.allocUnsafeSlow = function(size) {
  return alloc(ownBlockTemplate, checkSize(size));
};

// Copies strings, arrays and typed arrays; an ArrayBuffer is shared, not copied.
Buffer.from = function(value, encodingOrOffset, length) {
  if (typeof value === 'string')
    return fromString(value, encodingOrOffset);
  if (typeof value === 'object' && value !== null) {
    if (value instanceof ArrayBuffer ||
        (typeof SharedArrayBuffer === 'function' && value instanceof SharedArrayBuffer))
      return fromArrayBuffer(value, encodingOrOffset, length);
    var primitive = typeof value.valueOf === 'function' ? value.valueOf() : value;
    if (primitive !== value && primitive !== null && primitive !== undefined)
      return Buffer.from(primitive, encodingOrOffset, length);
    if (value.type === 'Buffer' && Array.isArray(value.data))
      value = value.data;
    if (typeof value.length === 'number' || ArrayBuffer.isView(value))
      return fromArrayLike(value);
    if (typeof value[Symbol.toPrimitive] === 'function')
      return Buffer.from(value[Symbol.toPrimitive]('string'), encodingOrOffset, length);
  }
  if (typeof value === 'number')
    throw new TypeError('The "value" argument must not be of type number');
  throw new TypeError('The first argument must be a string, Buffer, ArrayBuffer, Array, ' +
                      'or array-like object');
};

function fromString(string, encoding) {
  if (typeof encoding !== 'string' || encoding.length === 0)
    encoding = 'utf8';
  else if (!Buffer.isEncoding(encoding))
    throw new TypeError('Unknown encoding: ' + encoding);
  return new Buffer(string, encoding);
}

function fromArrayBuffer(block, byteOffset, length) {
  byteOffset = byteOffset === undefined ? 0 : +byteOffset || 0;
  if (byteOffset < 0 || byteOffset > block.byteLength)
    throw new RangeError('"offset" is outside of buffer bounds');
  var available = block.byteLength - byteOffset;
  length = length === undefined ? available : +length || 0;
  if (length < 0 || length > available)
    throw new RangeError('"length" is outside of buffer bounds');
  return new FastBuffer(block, byteOffset, length);
}

function fromArrayLike(source) {
  var length = source.length >>> 0;
  var buf = allocate(length);
  if (source instanceof Uint8Array) {
    typedArraySet.call(buf, source);
  } else {
    for (var i = 0; i < length; i++)
      buf[i] = source[i];
  }
  return buf;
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
    case 'latin1':
    case 'base64':
    case 'base64url':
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
    Buffer.prototype.copy.call(buf, buffer, pos);
    pos += buf.length;
  }

  return buffer;
};


Buffer.byteLength = function(str, enc) {
  if (typeof str !== 'string') {
    if (ArrayBuffer.isView(str) || str instanceof ArrayBuffer)
      return str.byteLength;
    str = str + '';
  }
  switch (enc) {
    case 'ascii':
    case 'binary':
    case 'latin1':
    case 'raw':
      return str.length;
    case 'base64url':
      return internal.byteLength(str, 'base64');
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
      case 'latin1':
        return this.binarySlice(start, end);

      case 'base64':
        return this.base64Slice(start, end);

      case 'base64url':
        return base64ToUrl(this.base64Slice(start, end));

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
  if (!(b instanceof Uint8Array))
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


// compare(target, [targetStart], [targetEnd], [sourceStart], [sourceEnd])
Buffer.prototype.compare = function compare(b, targetStart, targetEnd, sourceStart, sourceEnd) {
  if (!(b instanceof Uint8Array))
    throw new TypeError('Argument must be a Buffer');
  if (arguments.length === 1)
    return internal.compare(this, b);

  targetStart = rangeIndex(targetStart, 0);
  targetEnd = rangeIndex(targetEnd, b.length);
  sourceStart = rangeIndex(sourceStart, 0);
  sourceEnd = rangeIndex(sourceEnd, this.length);
  if (targetEnd > b.length || sourceEnd > this.length)
    throw new RangeError('out of range index');

  if (sourceStart >= sourceEnd)
    return targetStart >= targetEnd ? 0 : -1;
  if (targetStart >= targetEnd)
    return 1;
  return internal.compare(new FastBuffer(this.buffer, this.byteOffset + sourceStart,
                                         sourceEnd - sourceStart),
                          new FastBuffer(b.buffer, b.byteOffset + targetStart,
                                         targetEnd - targetStart));
};

function rangeIndex(value, fallback) {
  if (value === undefined)
    return fallback;
  value = Math.trunc(+value) || 0;
  if (value < 0)
    throw new RangeError('out of range index');
  return value;
}


// fill(value, [start], [end], [encoding]); the encoding may stand in for start or end.
Buffer.prototype.fill = function fill(val, start, end, encoding) {
  if (typeof start === 'string') {
    encoding = start;
    start = 0;
    end = this.length;
  } else if (typeof end === 'string') {
    encoding = end;
    end = this.length;
  }
  start = start >> 0;
  end = end === undefined ? this.length : end >> 0;

  if (start < 0 || end > this.length)
    throw new RangeError('out of range index');
  if (end <= start)
    return this;

  if (typeof val === 'string' && encoding !== undefined &&
      !/^utf-?8$/i.test(encoding)) {
    val = Buffer.from(val, encoding);
  }
  if (val instanceof Uint8Array) {
    fillPattern(this, val, start, end);
    return this;
  }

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


// Repeats the bytes of `pattern` over [start, end); an empty pattern fills nothing.
function fillPattern(buf, pattern, start, end) {
  var n = pattern.length;
  if (n === 0)
    return;
  if (n > end - start)
    n = end - start;
  typedArraySet.call(buf, n === pattern.length ? pattern : pattern.subarray(0, n), start);
  while (start + n < end) {
    var chunk = n < end - start - n ? n : end - start - n;
    buf.copyWithin(start + n, start, start + chunk);
    n += chunk;
  }
}


// Indexes replace these.
Buffer.prototype.get = util.deprecate(function get(offset) {
  offset = ~~offset;
  if (offset < 0 || offset >= this.length)
    throw new RangeError('index out of range');
  return this[offset];
}, '.get() is deprecated. Access using array indexes instead.');


var setByte = util.deprecate(function set(offset, v) {
  offset = ~~offset;
  if (offset < 0 || offset >= this.length)
    throw new RangeError('index out of range');
  return this[offset] = v;
}, '.set() is deprecated. Set using array indexes instead.');

// set(array, [offset]) copies like any typed array; set(offset, value) is the old byte store.
Buffer.prototype.set = function set(source, offset) {
  if (typeof source === 'object' && source !== null)
    return typedArraySet.call(this, source, offset);
  return setByte.call(this, source, offset);
};


function base64ToUrl(text) {
  var end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 61)  // '='
    end--;
  return text.slice(0, end).replace(/\+/g, '-').replace(/\//g, '_');
}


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
    case 'latin1':
      return target.binaryWrite(string, offset, length);

    case 'base64':
    case 'base64url':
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

  return view(this, start, end);
};

function view(buf, start, end) {
  var block = buf.buffer;
  if (end > start && block[kOwner] === undefined)
    block[kOwner] = buf;
  return new FastBuffer(block, buf.byteOffset + start, end - start);
}

// The typed-array bounds (negative from the end, clamped), over the same memory.
Buffer.prototype.subarray = function subarray(start, end) {
  var len = this.length;
  start = clampIndex(start, len, 0);
  end = clampIndex(end, len, len);
  return view(this, start, end < start ? start : end);
};

function clampIndex(value, len, fallback) {
  if (value === undefined)
    return fallback;
  value = Math.trunc(+value) || 0;
  if (value < 0) {
    value += len;
    return value < 0 ? 0 : value;
  }
  return value > len ? len : value;
}


// indexOf(value, [byteOffset], [encoding]): value is a byte, a string or bytes.
Buffer.prototype.indexOf = function indexOf(value, byteOffset, encoding) {
  return search(this, value, byteOffset, encoding, true);
};

Buffer.prototype.lastIndexOf = function lastIndexOf(value, byteOffset, encoding) {
  return search(this, value, byteOffset, encoding, false);
};

Buffer.prototype.includes = function includes(value, byteOffset, encoding) {
  return search(this, value, byteOffset, encoding, true) !== -1;
};

function search(buf, value, byteOffset, encoding, forward) {
  if (typeof byteOffset === 'string') {
    encoding = byteOffset;
    byteOffset = undefined;
  }
  var len = buf.length;
  byteOffset = Math.trunc(+byteOffset);
  if (byteOffset !== byteOffset)  // absent or NaN: the whole buffer
    byteOffset = forward ? 0 : len;
  if (byteOffset < 0)
    byteOffset += len;

  if (typeof value === 'number') {
    if (forward)
      return typedIndexOf.call(buf, value & 255, byteOffset < 0 ? 0 : byteOffset);
    return byteOffset < 0 ? -1 : typedLastIndexOf.call(buf, value & 255, byteOffset);
  }
  if (typeof value === 'string')
    value = Buffer.from(value, encoding);
  else if (!(value instanceof Uint8Array))
    throw new TypeError('The "value" argument must be a number, a string, a Buffer or a ' +
                        'Uint8Array');

  var n = value.length;
  var i;
  if (forward) {
    if (byteOffset < 0)
      byteOffset = 0;
    if (n === 0)
      return byteOffset < len ? byteOffset : len;
    for (i = typedIndexOf.call(buf, value[0], byteOffset); i !== -1 && i <= len - n;
         i = typedIndexOf.call(buf, value[0], i + 1)) {
      if (matchesAt(buf, value, i))
        return i;
    }
    return -1;
  }
  if (byteOffset > len - n)
    byteOffset = len - n;
  if (n === 0)
    return byteOffset;
  for (i = byteOffset; i >= 0; i--) {
    if (buf[i] === value[0] && matchesAt(buf, value, i))
      return i;
  }
  return -1;
}

function matchesAt(buf, needle, at) {
  for (var j = 1; j < needle.length; j++) {
    if (buf[at + j] !== needle[j])
      return false;
  }
  return true;
}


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


// 64-bit integers as BigInts. The offset defaults to 0 and must leave 8 bytes.
function bigOffset(buf, offset) {
  if (offset === undefined)
    return 0;
  if (typeof offset !== 'number' || offset % 1 !== 0 || offset < 0 || offset + 8 > buf.length)
    throw new RangeError('index out of range');
  return offset;
}

function readBig(buf, offset, littleEndian) {
  offset = bigOffset(buf, offset);
  var lo = littleEndian ? buf.readUInt32LE(offset) : buf.readUInt32BE(offset + 4);
  var hi = littleEndian ? buf.readUInt32LE(offset + 4) : buf.readUInt32BE(offset);
  return (BigInt(hi) << 32n) + BigInt(lo);
}

function writeBig(buf, value, offset, littleEndian, min, max) {
  if (typeof value !== 'bigint')
    throw new TypeError('The "value" argument must be of type bigint');
  if (value < min || value > max)
    throw new RangeError('value is out of bounds');
  offset = bigOffset(buf, offset);
  value = BigInt.asUintN(64, value);
  var lo = Number(value & 0xffffffffn);
  var hi = Number(value >> 32n);
  if (littleEndian) {
    buf.writeUInt32LE(lo, offset);
    buf.writeUInt32LE(hi, offset + 4);
  } else {
    buf.writeUInt32BE(hi, offset);
    buf.writeUInt32BE(lo, offset + 4);
  }
  return offset + 8;
}

var kMaxUint64 = (1n << 64n) - 1n;
var kMinInt64 = -(1n << 63n);
var kMaxInt64 = (1n << 63n) - 1n;

Buffer.prototype.readBigUInt64LE = function(offset) {
  return readBig(this, offset, true);
};
Buffer.prototype.readBigUInt64BE = function(offset) {
  return readBig(this, offset, false);
};
Buffer.prototype.readBigInt64LE = function(offset) {
  return BigInt.asIntN(64, readBig(this, offset, true));
};
Buffer.prototype.readBigInt64BE = function(offset) {
  return BigInt.asIntN(64, readBig(this, offset, false));
};
Buffer.prototype.writeBigUInt64LE = function(value, offset) {
  return writeBig(this, value, offset, true, 0n, kMaxUint64);
};
Buffer.prototype.writeBigUInt64BE = function(value, offset) {
  return writeBig(this, value, offset, false, 0n, kMaxUint64);
};
Buffer.prototype.writeBigInt64LE = function(value, offset) {
  return writeBig(this, value, offset, true, kMinInt64, kMaxInt64);
};
Buffer.prototype.writeBigInt64BE = function(value, offset) {
  return writeBig(this, value, offset, false, kMinInt64, kMaxInt64);
};

// Newer code spells the unsigned accessors with a lower-case "int". Named here: testing every
// name against a pattern cost every start 0.5 M instructions.
['readUIntLE', 'readUIntBE', 'readUInt8', 'readUInt16LE', 'readUInt16BE', 'readUInt32LE',
 'readUInt32BE', 'writeUIntLE', 'writeUIntBE', 'writeUInt8', 'writeUInt16LE', 'writeUInt16BE',
 'writeUInt32LE', 'writeUInt32BE', 'readBigUInt64LE', 'readBigUInt64BE', 'writeBigUInt64LE',
 'writeBigUInt64BE'].forEach(function(name) {
  Buffer.prototype[name.replace('UInt', 'Uint')] = Buffer.prototype[name];
});
