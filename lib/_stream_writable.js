'use strict';

// The sink side of streams. An implementation supplies _write (chunk, encoding, callback)
// and optionally _writev (chunks, callback); this class buffers what arrives while a write is
// in flight (or while corked), reports back-pressure through the result of write() and
// 'drain', and runs the end protocol: 'prefinish', then 'finish' once every write completed
// and every callback ran.

module.exports = Writable;
Writable.WritableState = WritableState;

var util = require('util');
var Stream = require('_stream_legacy');
var destroyImpl = require('_stream_destroy');
var Duplex;

util.inherits(Writable, Stream);

function nop() {}

// One buffered write; buffered writes form a list in write order.
function WriteReq(chunk, encoding, cb) {
  this.chunk = chunk;
  this.encoding = encoding;
  this.callback = cb;
  this.next = null;
}

var noOptions = {};

function WritableState(options, stream) {
  if (!Duplex) Duplex = require('_stream_duplex');

  if (!options) options = noOptions;

  // Chunks are arbitrary values, each counting 1, never converted.
  var objectMode = !!options.objectMode;
  if (stream instanceof Duplex)
    objectMode = objectMode || !!options.writableObjectMode;
  if (objectMode) this.objectMode = true;

  // write() returns false once this much is buffered.
  var hwm = options.highWaterMark;
  this.highWaterMark = ~~((hwm || hwm === 0) ? hwm : (objectMode ? 16 : 16 * 1024));

  this.needDrain = false;
  // end() has started.
  this.ending = false;
  // end() has returned.
  this.ended = false;
  // 'finish' was emitted.
  this.finished = false;

  // Strings become buffers before _write unless this is false (sockets convert them
  // natively).
  if (options.decodeStrings === false) this.decodeStrings = false;

  if (options.defaultEncoding) this.defaultEncoding = options.defaultEncoding;

  // Bytes (chunks in object mode) accepted and not yet confirmed written.
  this.length = 0;

  // An _write or _writev call is outstanding.
  this.writing = false;

  this.corked = 0;

  // The current _write call has not returned yet: its completion is deferred, so that
  // callbacks and 'drain' never run inside write().
  this.sync = true;

  // The buffered list is being handed to _write; keeps completions from recursing into it.
  this.bufferProcessing = false;

  this.onwrite = function(er) {
    onwrite(stream, er);
  };

  this.writecb = null;
  this.writelen = 0;

  this.bufferedRequest = null;
  this.lastBufferedRequest = null;

  // User callbacks not yet called; must be 0 before 'finish'.
  this.pendingcb = 0;

  // Off unless asked for: destroy after 'finish', and 'close' after a destroy.
  if (options.autoDestroy) this.autoDestroy = true;
  if (options.emitClose) this.emitClose = true;
  this.destroyed = false;
}
// What most streams keep as it starts: a state that never changes it costs nothing to make
// (an idle socket keeps its state for as long as it is open).
WritableState.prototype.objectMode = false;
WritableState.prototype.decodeStrings = true;
WritableState.prototype.defaultEncoding = 'utf8';
// 'prefinish' was emitted.
WritableState.prototype.prefinished = false;
// _final was called; 'prefinish' waits for its callback.
WritableState.prototype.finalCalled = false;
WritableState.prototype.errorEmitted = false;
WritableState.prototype.autoDestroy = false;
WritableState.prototype.emitClose = false;

WritableState.prototype.getBuffer = function writableStateGetBuffer() {
  var current = this.bufferedRequest;
  var out = [];
  while (current) {
    out.push(current);
    current = current.next;
  }
  return out;
};

Object.defineProperty(WritableState.prototype, 'buffer', {
  get: util.deprecate(function() {
    return this.getBuffer();
  }, '_writableState.buffer is deprecated. Use _writableState.getBuffer() instead.')
});


function Writable(options) {
  if (!Duplex) Duplex = require('_stream_duplex');

  // A Duplex is not an instance of Writable, but runs this constructor on itself.
  if (!(this instanceof Writable) && !(this instanceof Duplex))
    return new Writable(options);

  this._writableState = new WritableState(options, this);

  this.writable = true;

  if (options) {
    if (typeof options.write === 'function')
      this._write = options.write;
    if (typeof options.writev === 'function')
      this._writev = options.writev;
    if (typeof options.final === 'function')
      this._final = options.final;
    if (typeof options.destroy === 'function')
      this._destroy = options.destroy;
  }

  Stream.call(this);
}

Writable.prototype.destroyed = false;
Writable.prototype.destroy = destroyImpl.destroy;
Writable.prototype._destroy = destroyImpl._destroy;

// Read-only views of the state; Duplex copies them.
Writable.stateGetters = {
  writableEnded: function() { return this._writableState.ending; },
  writableFinished: function() { return this._writableState.finished; },
  writableLength: function() { return this._writableState.length; },
  writableHighWaterMark: function() { return this._writableState.highWaterMark; },
  writableObjectMode: function() { return this._writableState.objectMode; },
  writableCorked: function() { return this._writableState.corked; },
  writableNeedDrain: function() { return this._writableState.needDrain; }
};
Object.keys(Writable.stateGetters).forEach(function(name) {
  Object.defineProperty(Writable.prototype, name, {
    configurable: true,
    enumerable: false,
    get: Writable.stateGetters[name]
  });
});

Writable.prototype.pipe = function() {
  this.emit('error', new Error('Cannot pipe. Not readable.'));
};


function writeAfterEnd(stream, state, cb) {
  var er = new Error('write after end');
  stream.emit('error', er);
  process.nextTick(function() {
    cb(er);
  });
}

// Outside object mode only buffers and strings can be written.
function validChunk(stream, state, chunk, cb) {
  if (state.objectMode || util.isBuffer(chunk) || util.isString(chunk))
    return true;
  var er = new TypeError('Invalid non-string/buffer chunk');
  stream.emit('error', er);
  process.nextTick(function() {
    cb(er);
  });
  return false;
}

Writable.prototype.write = function(chunk, encoding, cb) {
  var state = this._writableState;
  var ret = false;

  if (util.isFunction(encoding)) {
    cb = encoding;
    encoding = null;
  }

  if (util.isBuffer(chunk))
    encoding = 'buffer';
  else if (!encoding)
    encoding = state.defaultEncoding;

  if (!util.isFunction(cb))
    cb = nop;

  if (state.ended)
    writeAfterEnd(this, state, cb);
  else if (state.destroyed)
    process.nextTick(cb, destroyImpl.streamDestroyedError('write'));
  else if (validChunk(this, state, chunk, cb)) {
    state.pendingcb++;
    ret = writeOrBuffer(this, state, chunk, encoding, cb);
  }

  return ret;
};

Writable.prototype.cork = function() {
  this._writableState.corked++;
};

Writable.prototype.uncork = function() {
  var state = this._writableState;

  if (state.corked) {
    state.corked--;

    if (!state.writing &&
        !state.corked &&
        !state.finished &&
        !state.bufferProcessing &&
        state.bufferedRequest)
      clearBuffer(this, state);
  }
};

Writable.prototype.setDefaultEncoding = function setDefaultEncoding(encoding) {
  if (typeof encoding === 'string')
    encoding = encoding.toLowerCase();
  if (!Buffer.isEncoding(encoding))
    throw new TypeError('Unknown encoding: ' + encoding);
  this._writableState.defaultEncoding = encoding;
};

function decodeChunk(state, chunk, encoding) {
  if (!state.objectMode &&
      state.decodeStrings !== false &&
      util.isString(chunk)) {
    chunk = new Buffer(chunk, encoding);
  }
  return chunk;
}

// Writes the chunk now, or buffers it while another write is in flight or the stream is
// corked. The result tells whether more should be written before 'drain'.
function writeOrBuffer(stream, state, chunk, encoding, cb) {
  chunk = decodeChunk(state, chunk, encoding);
  if (util.isBuffer(chunk))
    encoding = 'buffer';
  var len = state.objectMode ? 1 : chunk.length;

  state.length += len;

  var ret = state.length < state.highWaterMark;
  if (!ret)
    state.needDrain = true;

  if (state.writing || state.corked) {
    var last = state.lastBufferedRequest;
    state.lastBufferedRequest = new WriteReq(chunk, encoding, cb);
    if (last) {
      last.next = state.lastBufferedRequest;
    } else {
      state.bufferedRequest = state.lastBufferedRequest;
    }
  } else {
    doWrite(stream, state, false, len, chunk, encoding, cb);
  }

  return ret;
}

function doWrite(stream, state, writev, len, chunk, encoding, cb) {
  state.writelen = len;
  state.writecb = cb;
  state.writing = true;
  state.sync = true;
  if (writev)
    stream._writev(chunk, state.onwrite);
  else
    stream._write(chunk, encoding, state.onwrite);
  state.sync = false;
}

function onwriteError(stream, state, sync, er, cb) {
  if (sync)
    process.nextTick(function() {
      state.pendingcb--;
      cb(er);
    });
  else {
    state.pendingcb--;
    cb(er);
  }

  stream._writableState.errorEmitted = true;
  stream.emit('error', er);
  if (state.autoDestroy)
    stream.destroy();
}

function onwriteStateUpdate(state) {
  state.writing = false;
  state.writecb = null;
  state.length -= state.writelen;
  state.writelen = 0;
}

// The completion given to _write and _writev.
function onwrite(stream, er) {
  var state = stream._writableState;
  var sync = state.sync;
  var cb = state.writecb;

  onwriteStateUpdate(state);

  if (er)
    onwriteError(stream, state, sync, er, cb);
  else {
    // The next buffered write starts before this one's callback runs.
    var finished = needFinish(stream, state);

    if (!finished &&
        !state.corked &&
        !state.bufferProcessing &&
        state.bufferedRequest) {
      clearBuffer(stream, state);
    }

    if (sync) {
      process.nextTick(function() {
        afterWrite(stream, state, finished, cb);
      });
    } else {
      afterWrite(stream, state, finished, cb);
    }
  }
}

function afterWrite(stream, state, finished, cb) {
  if (!finished)
    onwriteDrain(stream, state);
  state.pendingcb--;
  cb();
  finishMaybe(stream, state);
}

// 'drain' only once everything buffered is written, and only after write() returned false.
function onwriteDrain(stream, state) {
  if (state.length === 0 && state.needDrain) {
    state.needDrain = false;
    stream.emit('drain');
  }
}


// Hands the buffered writes on: all at once through _writev when there is more than one,
// else one by one until one of them does not complete synchronously.
function clearBuffer(stream, state) {
  state.bufferProcessing = true;
  var entry = state.bufferedRequest;

  if (stream._writev && entry && entry.next) {
    var buffer = [];
    var cbs = [];
    while (entry) {
      cbs.push(entry.callback);
      buffer.push(entry);
      entry = entry.next;
    }

    // The vector write counts as one more pending callback.
    state.pendingcb++;
    state.lastBufferedRequest = null;
    doWrite(stream, state, true, state.length, buffer, '', function(err) {
      for (var i = 0; i < cbs.length; i++) {
        state.pendingcb--;
        cbs[i](err);
      }
    });
  } else {
    while (entry) {
      var chunk = entry.chunk;
      var encoding = entry.encoding;
      var cb = entry.callback;
      var len = state.objectMode ? 1 : chunk.length;

      doWrite(stream, state, false, len, chunk, encoding, cb);
      entry = entry.next;
      // A write still in flight: the rest waits for its completion.
      if (state.writing) {
        break;
      }
    }

    if (entry === null)
      state.lastBufferedRequest = null;
  }
  state.bufferedRequest = entry;
  state.bufferProcessing = false;
}

Writable.prototype._write = function(chunk, encoding, cb) {
  cb(new Error('not implemented'));
};

Writable.prototype._writev = null;

Writable.prototype.end = function(chunk, encoding, cb) {
  var state = this._writableState;

  if (util.isFunction(chunk)) {
    cb = chunk;
    chunk = null;
    encoding = null;
  } else if (util.isFunction(encoding)) {
    cb = encoding;
    encoding = null;
  }

  if (!util.isNullOrUndefined(chunk))
    this.write(chunk, encoding);

  // end() always uncorks fully.
  if (state.corked) {
    state.corked = 1;
    this.uncork();
  }

  if (!state.ending && !state.finished)
    endWritable(this, state, cb);
};


function needFinish(stream, state) {
  return (state.ending &&
          !state.destroyed &&
          state.length === 0 &&
          state.bufferedRequest === null &&
          !state.finished &&
          !state.writing);
}

// With _final, 'prefinish' (and so 'finish') waits until its callback ran.
function prefinish(stream, state) {
  if (state.prefinished || state.finalCalled)
    return;
  if (typeof stream._final === 'function') {
    state.finalCalled = true;
    state.pendingcb++;
    process.nextTick(callFinal, stream, state);
  } else {
    state.prefinished = true;
    stream.emit('prefinish');
  }
}

function callFinal(stream, state) {
  stream._final(function(er) {
    state.pendingcb--;
    if (er) {
      state.errorEmitted = true;
      stream.emit('error', er);
      if (state.autoDestroy)
        stream.destroy();
      return;
    }
    state.prefinished = true;
    stream.emit('prefinish');
    finishMaybe(stream, state);
  });
}

function finishMaybe(stream, state) {
  var need = needFinish(stream, state);
  if (need) {
    prefinish(stream, state);
    if (state.pendingcb === 0) {
      state.finished = true;
      stream.emit('finish');
      if (state.autoDestroy) {
        var rs = stream._readableState;
        if (!rs || (rs.autoDestroy && (rs.endEmitted || stream.readable === false)))
          stream.destroy();
      }
    }
  }
  return need;
}

function endWritable(stream, state, cb) {
  state.ending = true;
  finishMaybe(stream, state);
  if (cb) {
    if (state.finished)
      process.nextTick(cb);
    else
      stream.once('finish', cb);
  }
  state.ended = true;
}
