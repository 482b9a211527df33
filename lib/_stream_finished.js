'use strict';

// finished (stream, [options], callback): calls back once the stream is done — ended,
// finished, or both for a duplex — or failed: with its error, or with a premature-close
// error when it closed or was destroyed before. Returns a function that stops watching.

var kDestroyed = require('_stream_destroy').kDestroyed;

module.exports = finished;

function prematureClose() {
  var er = new Error('Premature close');
  er.code = 'ERR_STREAM_PREMATURE_CLOSE';
  return er;
}

function finished(stream, options, callback) {
  if (typeof options === 'function') {
    callback = options;
    options = {};
  } else if (!options) {
    options = {};
  }
  if (typeof callback !== 'function')
    throw new TypeError('The "callback" argument must be a function');

  var rs = stream._readableState;
  var ws = stream._writableState;
  var readable = options.readable !== undefined ? !!options.readable :
                                                  !!rs || stream.readable === true;
  var writable = options.writable !== undefined ? !!options.writable :
                                                  !!ws || stream.writable === true;
  var readableEnded = !!(rs && rs.endEmitted);
  var writableFinished = !!(ws && ws.finished);
  var called = false;

  function done(err) {
    if (called)
      return;
    called = true;
    callback.call(stream, err);
  }

  function complete() {
    return (!readable || readableEnded) && (!writable || writableFinished);
  }

  function onend() {
    readableEnded = true;
    if (complete())
      done();
  }

  function onfinish() {
    writableFinished = true;
    if (complete())
      done();
  }

  function onerror(err) {
    done(err);
  }

  function onclose(err) {
    if (err)
      done(err);
    else
      done(complete() ? undefined : prematureClose());
  }

  // Closed without an argument: 'close' of a socket carries a flag, not an error.
  function onplainclose() {
    onclose();
  }

  var listeners = [['end', onend], ['finish', onfinish], ['error', onerror],
                   ['close', onplainclose], ['abort', onplainclose], [kDestroyed, onclose]];
  listeners.forEach(function(l) {
    stream.on(l[0], l[1]);
  });

  if (complete())
    process.nextTick(done);
  else if ((rs && rs.destroyed) || (ws && ws.destroyed) || stream.destroyed === true)
    process.nextTick(done, prematureClose());

  return function stopWatching() {
    listeners.forEach(function(l) {
      stream.removeListener(l[0], l[1]);
    });
  };
}
