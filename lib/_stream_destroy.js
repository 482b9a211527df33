'use strict';

// Tearing a stream down: destroy (err, cb) runs the implementation's _destroy (err, callback)
// once, then hands the error to cb or emits it, and emits 'close' when the stream was made
// with emitClose. finished() hears of a destroy through kDestroyed whatever emitClose says.

var kDestroyed = Symbol('destroyed');
exports.kDestroyed = kDestroyed;

function streamDestroyedError(action) {
  var er = new Error('Cannot call ' + action + ' after a stream was destroyed');
  er.code = 'ERR_STREAM_DESTROYED';
  return er;
}
exports.streamDestroyedError = streamDestroyedError;

exports.destroy = function destroy(err, cb) {
  var rs = this._readableState;
  var ws = this._writableState;

  if ((rs && rs.destroyed) || (ws && ws.destroyed)) {
    if (typeof cb === 'function')
      process.nextTick(cb, err);
    return this;
  }

  this.destroyed = true;
  if (rs)
    rs.destroyed = true;
  if (ws) {
    ws.destroyed = true;
    failBufferedWrites(ws);
  }

  var stream = this;
  this._destroy(err || null, function(er) {
    process.nextTick(afterDestroy, stream, er, cb);
  });
  return this;
};

exports._destroy = function _destroy(err, cb) {
  cb(err);
};

// Writes still waiting behind the one in flight never reach _write.
function failBufferedWrites(ws) {
  var entry = ws.bufferedRequest;
  ws.bufferedRequest = null;
  ws.lastBufferedRequest = null;
  while (entry) {
    var er = streamDestroyedError('write');
    ws.pendingcb--;
    process.nextTick(entry.callback, er);
    entry = entry.next;
  }
}

function afterDestroy(stream, err, cb) {
  var rs = stream._readableState;
  var ws = stream._writableState;
  if (typeof cb === 'function') {
    cb(err);
  } else if (err) {
    if (ws)
      ws.errorEmitted = true;
    stream.emit('error', err);
  }
  stream.emit(kDestroyed, err);
  if ((rs && rs.emitClose) || (ws && ws.emitClose))
    stream.emit('close');
}
