'use strict';

// The source side of streams. An implementation supplies _read (size) and feeds data with
// push (chunk); this class queues chunks up to the high-water mark and hands them out on
// demand (read(), 'readable') or by flowing ('data' events), including piping into a
// writable with back-pressure.

module.exports = Readable;
Readable.ReadableState = ReadableState;

var EE = require('events');
var Stream = require('_stream_legacy');
var util = require('util');
var destroyImpl = require('_stream_destroy');
var debug = util.debuglog('stream');
var StringDecoder;
var Duplex;
var finished;

util.inherits(Readable, Stream);

function newStringDecoder(encoding) {
  if (!StringDecoder)
    StringDecoder = require('string_decoder').StringDecoder;
  return new StringDecoder(encoding);
}

var noOptions = {};

function ReadableState(options, stream) {
  if (!Duplex) Duplex = require('_stream_duplex');

  if (!options) options = noOptions;

  // Chunks are arbitrary values, each counting 1: read(n) ignores n and nothing is merged.
  var objectMode = !!options.objectMode;
  if (stream instanceof Duplex)
    objectMode = objectMode || !!options.readableObjectMode;
  if (objectMode) this.objectMode = true;

  // Queue level at which _read is no longer called ahead of demand; 0: never read ahead.
  var hwm = options.highWaterMark;
  hwm = ~~((hwm || hwm === 0) ? hwm : (objectMode ? 16 : 16 * 1024));
  if (hwm !== kDefaultHighWaterMark) this.highWaterMark = hwm;

  this.length = 0;
  // null: no consumer yet; true: flowing; false: explicitly paused.
  this.flowing = null;
  this.reading = false;

  // A _read call is running right now; 'readable' is then deferred to the next tick.
  this.sync = true;

  // A 'readable' event is owed once data arrives.
  this.needReadable = false;

  if (options.defaultEncoding) this.defaultEncoding = options.defaultEncoding;

  // A read-ahead pass is scheduled.
  this.readingMore = false;

  // A resume is queued for the next tick.
  this.resumeScheduled = false;

  // With a decoder the stream hands out strings.
  if (options.encoding) {
    this.decoder = newStringDecoder(options.encoding);
    this.encoding = options.encoding;
  }

  // Off unless asked for: destroy after 'end', and 'close' after a destroy.
  if (options.autoDestroy) this.autoDestroy = true;
  if (options.emitClose) this.emitClose = true;

  // Read on every push: an own field is found faster than the prototype's.
  this.destroyed = false;
  this.inRead = false;
}
// What most streams keep as it starts: a state that never changes it costs nothing to make
// (an idle socket keeps its state for as long as it is open; one that ends gets the end
// fields, see withEndFields).
var kDefaultHighWaterMark = 16 * 1024;
// The queue of chunks is made when the first chunk is queued (a socket with a 'data' listener
// hands most of its data on at once); until then this shared one, frozen so that nothing can
// fill it.
var noChunks = Object.freeze([]);
ReadableState.prototype.buffer = noChunks;
ReadableState.prototype.highWaterMark = kDefaultHighWaterMark;
ReadableState.prototype.ended = false;
ReadableState.prototype.endEmitted = false;
// An 'end' is queued for the next tick.
ReadableState.prototype.endScheduled = false;
// A 'readable' event was emitted and nothing was read since.
ReadableState.prototype.emittedReadable = false;
ReadableState.prototype.objectMode = false;
ReadableState.prototype.pipes = null;
ReadableState.prototype.pipesCount = 0;
ReadableState.prototype.readableListening = false;
ReadableState.prototype.defaultEncoding = 'utf8';
// Pipe destinations whose write() returned false and that have not drained yet.
ReadableState.prototype.awaitDrain = 0;
// Inside a call of _read made by read.
ReadableState.prototype.inRead = false;

// A stream that is sure to end soon stores the end fields at once: adding them later, one by
// one, would cost it more than the room they take.
ReadableState.prototype.withEndFields = function() {
  this.ended = false;
  this.endEmitted = false;
  this.endScheduled = false;
};
ReadableState.prototype.decoder = null;
ReadableState.prototype.encoding = null;
ReadableState.prototype.autoDestroy = false;
ReadableState.prototype.emitClose = false;

function Readable(options) {
  if (!(this instanceof Readable))
    return new Readable(options);

  this._readableState = new ReadableState(options, this);

  this.readable = true;

  if (options) {
    if (typeof options.read === 'function')
      this._read = options.read;
    if (typeof options.destroy === 'function')
      this._destroy = options.destroy;
  }

  Stream.call(this);
}

Readable.prototype.destroyed = false;
Readable.prototype.destroy = destroyImpl.destroy;
Readable.prototype._destroy = destroyImpl._destroy;

function stateGetter(name, get) {
  Object.defineProperty(Readable.prototype, name, {
    configurable: true,
    enumerable: false,
    get: get
  });
}
stateGetter('readableEnded', function() { return this._readableState.endEmitted; });
stateGetter('readableLength', function() { return this._readableState.length; });
stateGetter('readableFlowing', function() { return this._readableState.flowing; });
stateGetter('readableHighWaterMark', function() {
  return this._readableState.highWaterMark;
});
stateGetter('readableObjectMode', function() { return this._readableState.objectMode; });
stateGetter('readableEncoding', function() { return this._readableState.encoding; });

// Queues data from the implementation; null marks the end. A string is queued as a buffer
// unless it is already in the decoder's encoding.
Readable.prototype.push = function(chunk, encoding) {
  var state = this._readableState;

  if (util.isString(chunk) && !state.objectMode) {
    encoding = encoding || state.defaultEncoding;
    if (encoding !== state.encoding) {
      chunk = new Buffer(chunk, encoding);
      encoding = '';
    }
  }

  return readableAddChunk(this, state, chunk, encoding, false);
};

// Puts a chunk back at the front, for a consumer that read too much.
Readable.prototype.unshift = function(chunk) {
  var state = this._readableState;
  return readableAddChunk(this, state, chunk, '', true);
};

function readableAddChunk(stream, state, chunk, encoding, addToFront) {
  if (state.destroyed)
    return false;
  var er = chunkInvalid(state, chunk);
  if (er) {
    stream.emit('error', er);
  } else if (chunk === null) {
    state.reading = false;
    if (!state.ended)
      onEofChunk(stream, state);
  } else if (state.objectMode || chunk && chunk.length > 0) {
    if (state.ended && !addToFront) {
      stream.emit('error', new Error('stream.push() after EOF'));
    } else if (state.endEmitted && addToFront) {
      stream.emit('error', new Error('stream.unshift() after end event'));
    } else {
      if (state.decoder && !addToFront && !encoding)
        chunk = state.decoder.write(chunk);

      if (!addToFront)
        state.reading = false;

      // A split character leaves nothing to hand out yet.
      if (state.objectMode || chunk.length > 0) {
        if (state.flowing && state.length === 0 && !state.sync) {
          // Wanted right now: no need to queue it.
          emitData(stream, chunk);
          stream.read(0);
        } else {
          state.length += state.objectMode ? 1 : chunk.length;
          if (state.buffer === noChunks)
            state.buffer = [];
          if (addToFront)
            state.buffer.unshift(chunk);
          else
            state.buffer.push(chunk);

          if (state.needReadable)
            emitReadable(stream);
        }
      }

      maybeReadMore(stream, state);
    }
  } else if (!addToFront) {
    state.reading = false;
  }

  return needMoreData(state);
}


// Whether the implementation should push more: below the mark, or a 'readable' is owed, or
// nothing is queued (so that a mark of 0 still reads on demand).
function needMoreData(state) {
  return !state.ended &&
         (state.needReadable ||
          state.length < state.highWaterMark ||
          state.length === 0);
}

Readable.prototype.setEncoding = function(enc) {
  this._readableState.decoder = newStringDecoder(enc);
  this._readableState.encoding = enc;
  return this;
};

// The mark stops growing here.
var MAX_HWM = 0x800000;
function roundUpToNextPowerOf2(n) {
  if (n >= MAX_HWM) {
    n = MAX_HWM;
  } else {
    n--;
    for (var p = 1; p < 32; p <<= 1) n |= n >> p;
    n++;
  }
  return n;
}

function howMuchToRead(n, state) {
  if (state.length === 0 && state.ended)
    return 0;

  if (state.objectMode)
    return n === 0 ? 0 : 1;

  if (typeof n !== 'number' || n !== n) {
    // Flowing hands out one chunk at a time; paused reads take everything.
    if (state.flowing && state.buffer.length)
      return state.buffer[0].length;
    else
      return state.length;
  }

  if (n <= 0)
    return 0;

  // Large reads raise the mark in powers of two so that it does not creep up.
  if (n > state.highWaterMark)
    state.highWaterMark = roundUpToNextPowerOf2(n);

  if (n > state.length) {
    if (!state.ended) {
      state.needReadable = true;
      return 0;
    } else {
      return state.length;
    }
  }

  return n;
}

// Up to n bytes (or one object), or null when not enough is there yet.
Readable.prototype.read = function(n) {
  debug('read', n);
  var state = this._readableState;
  var nOrig = n;

  // Stored only when it changes, so that a stream that never emits 'readable' has no field.
  if (state.emittedReadable && (!util.isNumber(n) || n > 0))
    state.emittedReadable = false;

  // read(0) with a 'readable' owed and the queue full (or ended) only emits it.
  if (n === 0 &&
      state.needReadable &&
      (state.length >= state.highWaterMark || state.ended)) {
    debug('read: emitReadable', state.length, state.ended);
    if (state.length === 0 && state.ended)
      endReadable(this);
    else
      emitReadable(this);
    return null;
  }

  n = howMuchToRead(n, state);

  if (n === 0 && state.ended) {
    if (state.length === 0)
      endReadable(this);
    return null;
  }

  // Call _read when a 'readable' is owed or the queue would fall below the mark, but never
  // once ended or while a _read is outstanding.
  var doRead = state.needReadable;
  debug('need readable', doRead);

  if (state.length === 0 || state.length - n < state.highWaterMark) {
    doRead = true;
    debug('length less than watermark', doRead);
  }

  if (state.ended || state.reading) {
    doRead = false;
    debug('reading or ended', doRead);
  }

  if (doRead) {
    debug('do read');
    // A read(0) from inside an outer _read (through a stream it feeds) must not end the
    // outer one's synchronous state: its pushes would then be handed out at once.
    var nested = state.inRead;
    state.reading = true;
    state.sync = true;
    state.inRead = true;
    if (state.length === 0)
      state.needReadable = true;
    this._read(state.highWaterMark);
    state.inRead = nested;
    state.sync = nested;
  }

  // The implementation may have pushed synchronously.
  if (doRead && !state.reading)
    n = howMuchToRead(nOrig, state);

  var ret;
  if (n > 0)
    ret = fromList(n, state);
  else
    ret = null;

  if (util.isNull(ret)) {
    state.needReadable = true;
    n = 0;
  }

  state.length -= n;

  if (state.length === 0 && !state.ended)
    state.needReadable = true;

  // Asked for more than there was, at the end: this read drained it.
  if (nOrig !== n && state.ended && state.length === 0)
    endReadable(this);

  if (!util.isNull(ret))
    emitData(this, ret);

  return ret;
};

// A lone 'data' listener is called from a site of its own.
function emitData(stream, chunk) {
  var handler = EE._loneListener(stream, 'data');
  if (handler === null) stream.emit('data', chunk);
  else handler.call(stream, chunk);
}

function chunkInvalid(state, chunk) {
  var er = null;
  if (!util.isBuffer(chunk) &&
      !util.isString(chunk) &&
      !util.isNullOrUndefined(chunk) &&
      !state.objectMode) {
    er = new TypeError('Invalid non-string/buffer chunk');
  }
  return er;
}


function onEofChunk(stream, state) {
  if (state.decoder && !state.ended) {
    var chunk = state.decoder.end();
    if (chunk && chunk.length) {
      if (state.buffer === noChunks)
        state.buffer = [];
      state.buffer.push(chunk);
      state.length += state.objectMode ? 1 : chunk.length;
    }
  }
  state.ended = true;

  emitReadable(stream);
}

// Never emitted from inside a synchronous _read: that would be a surprise for a consumer
// calling read() itself.
function emitReadable(stream) {
  var state = stream._readableState;
  state.needReadable = false;
  if (!state.emittedReadable) {
    debug('emitReadable', state.flowing);
    state.emittedReadable = true;
    if (state.sync)
      process.nextTick(function() {
        emitReadable_(stream);
      });
    else
      emitReadable_(stream);
  }
}

function emitReadable_(stream) {
  debug('emit readable');
  stream.emit('readable');
  flow(stream);
}


// Reads ahead up to the mark on the next tick, so that data is ready when the consumer asks.
function maybeReadMore(stream, state) {
  if (!state.readingMore) {
    state.readingMore = true;
    process.nextTick(function() {
      maybeReadMore_(stream, state);
    });
  }
}

function maybeReadMore_(stream, state) {
  var len = state.length;
  while (!state.reading && !state.flowing && !state.ended &&
         state.length < state.highWaterMark) {
    debug('maybeReadMore read 0');
    stream.read(0);
    if (len === state.length)
      // It did not push anything synchronously: the data comes later.
      break;
    else
      len = state.length;
  }
  state.readingMore = false;
}

// To be overridden: push (chunk) what is available now or later, push (null) at the end.
Readable.prototype._read = function(n) {
  this.emit('error', new Error('not implemented'));
};

Readable.prototype.pipe = function(dest, pipeOpts) {
  var src = this;
  var state = this._readableState;

  switch (state.pipesCount) {
    case 0:
      state.pipes = dest;
      break;
    case 1:
      state.pipes = [state.pipes, dest];
      break;
    default:
      state.pipes.push(dest);
      break;
  }
  state.pipesCount += 1;
  debug('pipe count=%d opts=%j', state.pipesCount, pipeOpts);

  // The standard output streams are never ended by a pipe.
  var doEnd = (!pipeOpts || pipeOpts.end !== false) && !dest._isStdio;

  var endFn = doEnd ? onend : cleanup;
  if (state.endEmitted)
    process.nextTick(endFn);
  else
    src.once('end', endFn);

  dest.on('unpipe', onunpipe);
  function onunpipe(readable) {
    debug('onunpipe');
    if (readable === src) {
      cleanup();
    }
  }

  function onend() {
    debug('onend');
    dest.end();
  }

  // One drain handler per pipe, not a one-shot listener per pause.
  var ondrain = pipeOnDrain(src);
  dest.on('drain', ondrain);

  function cleanup() {
    debug('cleanup');
    dest.removeListener('close', onclose);
    dest.removeListener('finish', onfinish);
    dest.removeListener('drain', ondrain);
    dest.removeListener('error', onerror);
    dest.removeListener('unpipe', onunpipe);
    src.removeListener('end', onend);
    src.removeListener('end', cleanup);
    src.removeListener('data', ondata);

    // A source still waiting for this destination's drain would never flow again.
    if (state.awaitDrain &&
        (!dest._writableState || dest._writableState.needDrain))
      ondrain();
  }

  // A write can emit "drain" at once, and the source's next "data" then arrives inside it:
  // one refused write waits for one drain, however deep the calls went.
  var increasedAwaitDrain = false;
  src.on('data', ondata);
  function ondata(chunk) {
    debug('ondata');
    increasedAwaitDrain = false;
    var ret = dest.write(chunk);
    if (false === ret && !increasedAwaitDrain) {
      debug('false write response, pause', src._readableState.awaitDrain);
      src._readableState.awaitDrain++;
      increasedAwaitDrain = true;
      src.pause();
    }
  }

  // An error on the destination ends the pipe; with nobody else listening it is thrown.
  function onerror(er) {
    debug('onerror', er);
    unpipe();
    dest.removeListener('error', onerror);
    if (EE.listenerCount(dest, 'error') === 0)
      dest.emit('error', er);
  }
  // This handler comes before any the user added.
  if (!dest._events || !dest._events.error)
    dest.on('error', onerror);
  else if (Array.isArray(dest._events.error))
    dest._events.error.unshift(onerror);
  else
    dest._events.error = [onerror, dest._events.error];

  function onclose() {
    dest.removeListener('finish', onfinish);
    unpipe();
  }
  dest.once('close', onclose);
  function onfinish() {
    debug('onfinish');
    dest.removeListener('close', onclose);
    unpipe();
  }
  dest.once('finish', onfinish);

  function unpipe() {
    debug('unpipe');
    src.unpipe(dest);
  }

  dest.emit('pipe', src);

  if (!state.flowing) {
    debug('pipe resume');
    src.resume();
  }

  return dest;
};

function pipeOnDrain(src) {
  return function() {
    var state = src._readableState;
    debug('pipeOnDrain', state.awaitDrain);
    if (state.awaitDrain)
      state.awaitDrain--;
    if (state.awaitDrain === 0 && EE.listenerCount(src, 'data')) {
      state.flowing = true;
      flow(src);
    }
  };
}


Readable.prototype.unpipe = function(dest) {
  var state = this._readableState;

  if (state.pipesCount === 0)
    return this;

  if (state.pipesCount === 1) {
    if (dest && dest !== state.pipes)
      return this;

    if (!dest)
      dest = state.pipes;

    state.pipes = null;
    state.pipesCount = 0;
    state.flowing = false;
    if (dest)
      dest.emit('unpipe', this);
    return this;
  }

  if (!dest) {
    var dests = state.pipes;
    var len = state.pipesCount;
    state.pipes = null;
    state.pipesCount = 0;
    state.flowing = false;

    for (var i = 0; i < len; i++)
      dests[i].emit('unpipe', this);
    return this;
  }

  var index = state.pipes.indexOf(dest);
  if (index === -1)
    return this;

  state.pipes.splice(index, 1);
  state.pipesCount -= 1;
  if (state.pipesCount === 1)
    state.pipes = state.pipes[0];

  dest.emit('unpipe', this);

  return this;
};

// A 'data' listener starts the flow; a 'readable' listener arms the 'readable' event.
Readable.prototype.on = function(ev, fn) {
  var res = Stream.prototype.on.call(this, ev, fn);

  if (ev === 'data' && false !== this._readableState.flowing) {
    this.resume();
  }

  if (ev === 'readable' && this.readable) {
    var state = this._readableState;
    if (!state.readableListening) {
      state.readableListening = true;
      state.emittedReadable = false;
      state.needReadable = true;
      if (!state.reading) {
        var self = this;
        process.nextTick(function() {
          debug('readable nexttick read 0');
          self.read(0);
        });
      } else if (state.length) {
        emitReadable(this);
      }
    }
  }

  return res;
};
Readable.prototype.addListener = Readable.prototype.on;

Readable.prototype.resume = function() {
  var state = this._readableState;
  if (!state.flowing) {
    debug('resume');
    state.flowing = true;
    resume(this, state);
  }
  return this;
};

function resume(stream, state) {
  if (!state.resumeScheduled) {
    state.resumeScheduled = true;
    process.nextTick(function() {
      resume_(stream, state);
    });
  }
}

function resume_(stream, state) {
  if (!state.reading) {
    debug('resume read 0');
    stream.read(0);
  }

  state.resumeScheduled = false;
  stream.emit('resume');
  flow(stream);
  if (state.flowing && !state.reading)
    stream.read(0);
}

Readable.prototype.isPaused = function() {
  return this._readableState.flowing === false;
};

Readable.prototype.pause = function() {
  debug('call pause flowing=%j', this._readableState.flowing);
  if (false !== this._readableState.flowing) {
    debug('pause');
    this._readableState.flowing = false;
    this.emit('pause');
  }
  return this;
};

function flow(stream) {
  var state = stream._readableState;
  debug('flow', state.flowing);
  if (state.flowing) {
    do {
      var chunk = stream.read();
    } while (null !== chunk && state.flowing);
  }
}

// Makes this stream the reader of an old-style stream that only emits 'data' and 'end'.
Readable.prototype.wrap = function(stream) {
  var state = this._readableState;
  var paused = false;

  var self = this;
  // Decoded text is pushed in the decoder's own encoding, so it is not decoded again.
  stream.on('end', function() {
    debug('wrapped end');
    if (state.decoder && !state.ended) {
      var chunk = state.decoder.end();
      if (chunk && chunk.length)
        self.push(chunk, state.encoding);
    }

    self.push(null);
  });

  stream.on('data', function(chunk) {
    debug('wrapped data');
    if (state.decoder)
      chunk = state.decoder.write(chunk);
    if (state.objectMode && util.isNullOrUndefined(chunk))
      return;
    else if (!state.objectMode && (!chunk || !chunk.length))
      return;

    var ret = self.push(chunk, state.decoder ? state.encoding : undefined);
    if (!ret) {
      paused = true;
      stream.pause();
    }
  });

  // Methods this stream lacks go to the old one.
  for (var i in stream) {
    if (util.isFunction(stream[i]) && util.isUndefined(this[i])) {
      this[i] = function(method) {
        return function() {
          return stream[method].apply(stream, arguments);
        };
      }(i);
    }
  }

  var events = ['error', 'close', 'destroy', 'pause', 'resume'];
  events.forEach(function(ev) {
    stream.on(ev, self.emit.bind(self, ev));
  });

  self._read = function(n) {
    debug('wrapped _read', n);
    if (paused) {
      paused = false;
      stream.resume();
    }
  };

  return self;
};


Readable._fromList = fromList;

// Takes n units from the queue: the first chunk itself when it is exactly n, a slice of it
// when it is longer, else a new buffer or string joined from the front chunks.
function fromList(n, state) {
  var list = state.buffer;
  var length = state.length;
  var stringMode = !!state.decoder;
  var objectMode = !!state.objectMode;
  var ret;

  if (list.length === 0)
    return null;

  if (length === 0)
    ret = null;
  else if (objectMode)
    ret = list.shift();
  else if (!n || n >= length) {
    if (stringMode)
      ret = list.join('');
    else
      ret = Buffer.concat(list, length);
    list.length = 0;
  } else {
    if (n < list[0].length) {
      var buf = list[0];
      ret = buf.slice(0, n);
      list[0] = buf.slice(n);
    } else if (n === list[0].length) {
      ret = list.shift();
    } else {
      if (stringMode)
        ret = '';
      else
        ret = new Buffer(n);

      var c = 0;
      for (var i = 0, l = list.length; i < l && c < n; i++) {
        var first = list[0];
        var cpy = Math.min(n - c, first.length);

        if (stringMode)
          ret += first.slice(0, cpy);
        else
          first.copy(ret, c, 0, cpy);

        if (cpy < first.length)
          list[0] = first.slice(cpy);
        else
          list.shift();

        c += cpy;
      }
    }
  }

  return ret;
}

// Emits 'end' on the next tick, unless an unshift put data back meanwhile.
function endReadable(stream) {
  var state = stream._readableState;

  if (state.length > 0)
    throw new Error('endReadable called on non-empty stream');

  // Every read at the end comes here; one pending 'end' is enough.
  if (!state.endEmitted && !state.endScheduled) {
    state.ended = true;
    state.endScheduled = true;
    process.nextTick(function() {
      state.endScheduled = false;
      if (!state.endEmitted && state.length === 0 && !state.destroyed) {
        state.endEmitted = true;
        stream.readable = false;
        stream.emit('end');
        if (state.autoDestroy) {
          var ws = stream._writableState;
          if (!ws || (ws.autoDestroy && ws.finished))
            stream.destroy();
        }
      }
    });
  }
}


// for await (const chunk of readable): the chunks as read() gives them. Leaving the loop
// early, or an error, destroys the stream.
Readable.prototype[Symbol.asyncIterator] = function() {
  return readableIterator(this);
};

async function* readableIterator(stream) {
  if (!finished)
    finished = require('_stream_finished');
  var wake = null;
  var error = null;
  var done = false;
  function next() {
    if (wake) {
      var resolve = wake;
      wake = null;
      resolve();
    }
  }
  stream.on('readable', next);
  var stopWatching = finished(stream, { writable: false }, function(err) {
    error = err || null;
    done = true;
    next();
  });

  var completed = false;
  try {
    for (;;) {
      var chunk = stream.destroyed ? null : stream.read();
      if (chunk !== null) {
        yield chunk;
      } else if (error) {
        throw error;
      } else if (done) {
        completed = true;
        return;
      } else {
        await new Promise(function(resolve) { wake = resolve; });
      }
    }
  } finally {
    stream.removeListener('readable', next);
    stopWatching();
    if (!completed && typeof stream.destroy === 'function')
      stream.destroy();
  }
}

// A readable of the values of an iterable (sync or async); object mode unless told otherwise.
Readable.from = function(iterable, options) {
  // A string or buffer is one chunk, not a sequence of characters or bytes.
  if (typeof iterable === 'string' || util.isBuffer(iterable))
    iterable = [iterable];
  var iterator;
  if (iterable && typeof iterable[Symbol.asyncIterator] === 'function')
    iterator = iterable[Symbol.asyncIterator]();
  else if (iterable && typeof iterable[Symbol.iterator] === 'function')
    iterator = iterable[Symbol.iterator]();
  else
    throw new TypeError('The "iterable" argument must be an iterable');

  var opts = { objectMode: true };
  if (options) {
    for (var key in options)
      opts[key] = options[key];
  }
  var readable = new Readable(opts);
  var pulling = false;

  readable._read = function() {
    if (!pulling) {
      pulling = true;
      pull();
    }
  };

  readable._destroy = function(err, cb) {
    var close = typeof iterator.return === 'function' ? iterator.return() : undefined;
    Promise.resolve(close).then(function() { cb(err); }, function(er) { cb(err || er); });
  };

  async function pull() {
    try {
      for (;;) {
        var step = await iterator.next();
        if (readable.destroyed)
          return;
        if (step.done) {
          readable.push(null);
          return;
        }
        var value = await step.value;
        if (value === null)
          throw new TypeError('May not write null values to stream');
        if (!readable.push(value))
          break;
      }
      pulling = false;
    } catch (err) {
      readable.destroy(err);
    }
  }

  return readable;
};
