'use strict';

// Compression and decompression as transform streams over the zlib binding, one class per
// format (deflate, inflate, gzip, gunzip, raw deflate and inflate, unzip: zlib or gzip as the
// header says), and one-shot functions for whole buffers.

var Transform = require('_stream_transform');
var binding = process.binding('zlib');
var util = require('util');

binding.Z_MIN_WINDOWBITS = 8;
binding.Z_MAX_WINDOWBITS = 15;
binding.Z_DEFAULT_WINDOWBITS = 15;
binding.Z_MIN_CHUNK = 64;
binding.Z_MAX_CHUNK = Infinity;
binding.Z_DEFAULT_CHUNK = 16 * 1024;
binding.Z_MIN_MEMLEVEL = 1;
binding.Z_MAX_MEMLEVEL = 9;
binding.Z_DEFAULT_MEMLEVEL = 8;
binding.Z_MIN_LEVEL = -1;
binding.Z_MAX_LEVEL = 9;
binding.Z_DEFAULT_LEVEL = binding.Z_DEFAULT_COMPRESSION;

// The constants, not the binding's class; also gathered as zlib.constants, where newer code
// looks for them.
var constants = {};
Object.keys(binding).forEach(function(key) {
  if (/^Z[A-Z_]/.test(key)) exports[key] = constants[key] = binding[key];
});
exports.constants = Object.freeze(constants);

exports.codes = {
  Z_OK: binding.Z_OK,
  Z_STREAM_END: binding.Z_STREAM_END,
  Z_NEED_DICT: binding.Z_NEED_DICT,
  Z_ERRNO: binding.Z_ERRNO,
  Z_STREAM_ERROR: binding.Z_STREAM_ERROR,
  Z_DATA_ERROR: binding.Z_DATA_ERROR,
  Z_MEM_ERROR: binding.Z_MEM_ERROR,
  Z_BUF_ERROR: binding.Z_BUF_ERROR,
  Z_VERSION_ERROR: binding.Z_VERSION_ERROR
};
Object.keys(exports.codes).forEach(function(name) {
  exports.codes[exports.codes[name]] = name;
});

var flushFlags = [binding.Z_NO_FLUSH, binding.Z_PARTIAL_FLUSH, binding.Z_SYNC_FLUSH,
                  binding.Z_FULL_FLUSH, binding.Z_FINISH, binding.Z_BLOCK];

function isStrategy(strategy) {
  return strategy == binding.Z_FILTERED || strategy == binding.Z_HUFFMAN_ONLY ||
         strategy == binding.Z_RLE || strategy == binding.Z_FIXED ||
         strategy == binding.Z_DEFAULT_STRATEGY;
}

// Checks a truthy option against its range; a value that is not a number is out of range.
function checkRange(value, min, max, message) {
  if (value && !(value >= min && value <= max))
    throw new Error(message + value);
}


function checkOptions(opts) {
  if (opts.flush && flushFlags.indexOf(opts.flush) === -1)
    throw new Error('Invalid flush flag: ' + opts.flush);
  checkRange(opts.chunkSize, exports.Z_MIN_CHUNK, exports.Z_MAX_CHUNK, 'Invalid chunk size: ');
  checkRange(opts.windowBits, exports.Z_MIN_WINDOWBITS, exports.Z_MAX_WINDOWBITS,
             'Invalid windowBits: ');
  checkRange(opts.level, exports.Z_MIN_LEVEL, exports.Z_MAX_LEVEL,
             'Invalid compression level: ');
  checkRange(opts.memLevel, exports.Z_MIN_MEMLEVEL, exports.Z_MAX_MEMLEVEL,
             'Invalid memLevel: ');
  if (opts.strategy && !isStrategy(opts.strategy))
    throw new Error('Invalid strategy: ' + opts.strategy);
  if (opts.dictionary && !util.isBuffer(opts.dictionary))
    throw new Error('Invalid dictionary: it should be a Buffer instance');
}

function optionLevel(opts) {
  return util.isNumber(opts.level) ? opts.level : exports.Z_DEFAULT_COMPRESSION;
}

function optionStrategy(opts) {
  return util.isNumber(opts.strategy) ? opts.strategy : exports.Z_DEFAULT_STRATEGY;
}

// A binding context of the mode, set up from checked options; a failure of the library
// reaches onerror (error) as an Error with its message, errno and code name.
function openHandle(mode, opts, onerror) {
  var handle = new binding.Zlib(mode);
  handle.onerror = function(message, errno) {
    var error = new Error(message);
    error.errno = errno;
    error.code = exports.codes[errno];
    onerror(error);
  };
  handle.init(opts.windowBits || exports.Z_DEFAULT_WINDOWBITS, optionLevel(opts),
              opts.memLevel || exports.Z_DEFAULT_MEMLEVEL, optionStrategy(opts), opts.dictionary);
  return handle;
}


// Output goes into one buffer, handed out as slices of at most the chunk size; a new one is
// made only when it is full. It starts at one chunk; a stream whose steps fill it (inflating,
// mostly) goes on with buffers of several chunks, since each step costs a trip to the thread
// pool and back.
var chunksPerStep = 8;
var maxStepBuffer = 1 << 20;

// One stream of the given mode.
function Zlib(opts, mode) {
  this._opts = opts = opts || {};
  this._chunkSize = opts.chunkSize || exports.Z_DEFAULT_CHUNK;

  Transform.call(this, opts);

  checkOptions(opts);
  this._flushFlag = opts.flush || binding.Z_NO_FLUSH;

  var self = this;
  this._hadError = false;
  this._handle = openHandle(mode, opts, function(error) {
    self._handle = null;
    self._hadError = true;
    self.emit('error', error);
  });
  if (this._hadError) this._handle = null;

  this._bufferSize = this._chunkSize;
  this._buffer = new Buffer(this._bufferSize);
  this._offset = 0;
  this._closed = false;
  this._level = optionLevel(opts);
  this._strategy = optionStrategy(opts);
  // The rest of a chunk whose output waits for the reader.
  this._pendingStep = null;

  this.once('end', this.close);
}
util.inherits(Zlib, Transform);

Zlib.prototype.params = function(level, strategy, callback) {
  if (level < exports.Z_MIN_LEVEL || level > exports.Z_MAX_LEVEL)
    throw new RangeError('Invalid compression level: ' + level);
  if (!isStrategy(strategy))
    throw new TypeError('Invalid strategy: ' + strategy);

  if (this._level === level && this._strategy === strategy) {
    if (callback) process.nextTick(callback);
    return;
  }
  var self = this;
  this.flush(binding.Z_SYNC_FLUSH, function() {
    if (!self._handle) return;
    self._handle.params(level, strategy);
    if (self._hadError) return;
    self._level = level;
    self._strategy = strategy;
    if (callback) callback();
  });
};

Zlib.prototype.reset = function() {
  if (this._closed || !this._handle) throw new Error('zlib binding closed');
  return this._handle.reset();
};

// Compresses what was written so far, so that the reader gets all of it.
Zlib.prototype.flush = function(kind, callback) {
  var ws = this._writableState;

  if (util.isFunction(kind) || util.isUndefined(kind)) {
    callback = kind;
    kind = binding.Z_FULL_FLUSH;
  }

  if (ws.ended) {
    if (callback) process.nextTick(callback);
  } else if (ws.ending) {
    if (callback) this.once('end', callback);
  } else if (ws.needDrain) {
    var self = this;
    this.once('drain', function() {
      self.flush(callback);
    });
  } else {
    this._flushFlag = kind;
    this.write(new Buffer(0), '', callback);
  }
};

Zlib.prototype.close = function(callback) {
  if (callback) process.nextTick(callback);
  if (this._closed) return;
  this._closed = true;
  if (this._handle) this._handle.close();
  var self = this;
  process.nextTick(function() {
    self.emit('close');
  });
};

// A destroyed stream frees its zlib state and says 'close', as close () does.
Zlib.prototype._destroy = function(err, callback) {
  this.close();
  callback(err);
};

Zlib.prototype._flush = function(callback) {
  this._transform(new Buffer(0), '', callback);
};

Zlib.prototype._transform = function(chunk, encoding, cb) {
  if (!util.isNull(chunk) && !util.isBuffer(chunk))
    return cb(new Error('invalid input'));
  if (this._closed || !this._handle)
    return cb(new Error('zlib binding closed'));

  // The last chunk finishes the stream; a flush asked for lasts until what was written
  // before it has gone through.
  var ws = this._writableState;
  var flushFlag;
  if ((ws.ending || ws.ended) && (!chunk || ws.length === chunk.length)) {
    flushFlag = binding.Z_FINISH;
  } else {
    flushFlag = this._flushFlag;
    if (!chunk || chunk.length >= ws.length)
      this._flushFlag = this._opts.flush || binding.Z_NO_FLUSH;
  }
  this._processChunk(chunk, flushFlag, cb);
};

// Writes that queued while a step ran go through together, in groups of up to a full step's
// buffer: many small writes then cost few steps, and large ones are not copied.
Zlib.prototype._writev = function(requests, cb) {
  var self = this;
  var groupSize = Math.min(this._chunkSize * chunksPerStep, maxStepBuffer);
  var index = 0;
  (function nextGroup(er) {
    if (er || index === requests.length) return cb(er);
    var group = [], size = 0;
    do {
      var chunk = requests[index].chunk;
      if (!util.isBuffer(chunk) || (group.length && size + chunk.length > groupSize)) break;
      group.push(chunk);
      size += chunk.length;
      index++;
    } while (index < requests.length);
    if (group.length === 0) {  // not a buffer: _transform reports it
      group.push(requests[index].chunk);
      index++;
    }
    self._write(group.length === 1 ? group[0] : Buffer.concat(group, size), 'buffer', nextGroup);
  })();
};

// Output waits while the readable side is full: reading it runs the rest of the chunk.
Zlib.prototype._read = function(n) {
  var step = this._pendingStep;
  if (step) {
    this._pendingStep = null;
    if (!this._closed) step();
  } else {
    Transform.prototype._read.call(this, n);
  }
};

// Larger steps; the readable side makes room for one step's output by default, so that the
// next step runs while the reader takes the last.
Zlib.prototype._growBuffer = function() {
  this._bufferSize = Math.max(this._chunkSize,
                              Math.min(this._chunkSize * chunksPerStep, maxStepBuffer));
  var rs = this._readableState;
  if (util.isUndefined(this._opts.highWaterMark) && rs.highWaterMark < this._bufferSize)
    rs.highWaterMark = this._bufferSize;
};

// Feeds one chunk, in steps on the thread pool, until zlib has given all its output; then cb.
Zlib.prototype._processChunk = function(chunk, flushFlag, cb) {
  var availInBefore = chunk ? chunk.length : 0;
  var availOutBefore = this._bufferSize - this._offset;
  var inOff = 0;
  var self = this;

  step();

  function step() {
    var handle = self._handle.write(flushFlag, chunk, inOff, availInBefore,
                                    self._buffer, self._offset, availOutBefore);
    handle.buffer = chunk;
    handle.callback = afterStep;
  }

  function afterStep(availInAfter, availOutAfter) {
    if (self._hadError || self._closed) return;

    var have = availOutBefore - availOutAfter;
    var wanted = true;
    if (have > 0) {
      var end = self._offset + have;
      for (var at = self._offset; at < end; at += self._chunkSize)
        wanted = self.push(self._buffer.slice(at, Math.min(at + self._chunkSize, end)));
      self._offset = end;
    }

    if (availOutAfter === 0 && self._bufferSize === self._chunkSize) self._growBuffer();
    if (availOutAfter === 0 || self._offset >= self._bufferSize) {
      availOutBefore = self._bufferSize;
      self._offset = 0;
      self._buffer = new Buffer(self._bufferSize);
    }

    if (availOutAfter !== 0) return cb();
    inOff += availInBefore - availInAfter;
    availInBefore = availInAfter;
    if (wanted)
      step();
    else
      self._pendingStep = step;
  }
};


// The classes, their factories and their one-shot functions, by format.
var modes = {
  Deflate: binding.DEFLATE,
  Inflate: binding.INFLATE,
  Gzip: binding.GZIP,
  Gunzip: binding.GUNZIP,
  DeflateRaw: binding.DEFLATERAW,
  InflateRaw: binding.INFLATERAW,
  Unzip: binding.UNZIP
};

Object.keys(modes).forEach(function(name) {
  var mode = modes[name];
  function ZlibMode(opts) {
    if (!(this instanceof ZlibMode)) return new ZlibMode(opts);
    Zlib.call(this, opts, mode);
  }
  Object.defineProperty(ZlibMode, 'name', { value: name });
  util.inherits(ZlibMode, Zlib);

  var oneShot = name[0].toLowerCase() + name.slice(1);
  exports[name] = ZlibMode;
  exports['create' + name] = function(opts) {
    return new ZlibMode(opts);
  };
  exports[oneShot] = function(buffer, opts, callback) {
    if (util.isFunction(opts)) {
      callback = opts;
      opts = {};
    }
    return zlibBuffer(new ZlibMode(opts), buffer, callback);
  };
  exports[oneShot + 'Sync'] = function(buffer, opts) {
    return zlibBufferSync(mode, buffer, opts || {});
  };
});

function zlibBuffer(engine, buffer, callback) {
  var buffers = [];
  var nread = 0;

  engine.on('error', onError);
  engine.on('end', onEnd);

  engine.end(buffer);
  flow();

  function flow() {
    var chunk;
    while (null !== (chunk = engine.read())) {
      buffers.push(chunk);
      nread += chunk.length;
    }
    engine.once('readable', flow);
  }

  function onError(err) {
    engine.removeListener('end', onEnd);
    engine.removeListener('readable', flow);
    callback(err);
  }

  function onEnd() {
    var output = Buffer.concat(buffers, nread);
    buffers = [];
    callback(null, output);
    engine.close();
  }
}

// The whole input in one go, with Z_FINISH, on a bare binding context: making a stream would
// cost about as much as compressing 4 KiB.
function zlibBufferSync(mode, buffer, opts) {
  checkOptions(opts);
  if (util.isString(buffer))
    buffer = new Buffer(buffer);
  if (!util.isBuffer(buffer))
    throw new TypeError('Not a string or buffer');

  var error = null;
  var handle = openHandle(mode, opts, function(er) {
    error = er;
  });
  var chunkSize = opts.chunkSize || exports.Z_DEFAULT_CHUNK;
  var buffers = [];
  var nread = 0;
  var inOff = 0;
  var availIn = buffer.length;
  var out = new Buffer(chunkSize);
  var offset = 0;
  while (!error) {
    var result = handle.writeSync(binding.Z_FINISH, buffer, inOff, availIn,
                                  out, offset, chunkSize - offset);
    if (error) break;
    var have = chunkSize - offset - result[1];
    if (have > 0) {
      buffers.push(out.slice(offset, offset + have));
      nread += have;
      offset += have;
    }
    if (result[1] !== 0) break;
    inOff += availIn - result[0];
    availIn = result[0];
    out = new Buffer(chunkSize);
    offset = 0;
  }
  handle.close();
  if (error) throw error;
  return Buffer.concat(buffers, nread);
}
