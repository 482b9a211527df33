'use strict';

// pipeline (stream, ..., callback): pipes each stream into the next and calls back once
// when the last one is done or any of them failed; a failure or a destroy of any stream
// destroys all the others.

var finished = require('_stream_finished');

module.exports = pipeline;

function pipeline() {
  var streams = Array.prototype.slice.call(arguments);
  var callback = streams.pop();
  if (typeof callback !== 'function')
    throw new TypeError('The last argument of pipeline must be a callback');
  if (streams.length === 1 && Array.isArray(streams[0]))
    streams = streams[0];
  if (streams.length < 2)
    throw new TypeError('pipeline needs at least two streams');

  var error;
  var last = streams.length - 1;
  var destroyers = streams.map(function(stream, i) {
    var reading = i < last;
    return destroyer(stream, reading, i > 0, function(err) {
      if (!error)
        error = err;
      if (err)
        destroyers.forEach(destroyEach);
      if (reading)
        return;
      destroyers.forEach(destroyEach);
      callback(error);
    });
  });

  for (var i = 0; i < last; i++)
    streams[i].pipe(streams[i + 1]);
  return streams[last];
}

function destroyEach(destroy) {
  destroy();
}

// Watches one stream; the result destroys it unless it is done already.
function destroyer(stream, reading, writing, callback) {
  var settled = false;
  function once(err) {
    if (settled)
      return;
    settled = true;
    callback(err);
  }

  var closed = false;
  stream.on('close', function() {
    closed = true;
  });
  finished(stream, { readable: reading, writable: writing }, function(err) {
    if (!err)
      closed = true;
    once(err);
  });

  var destroyed = false;
  return function() {
    if (closed || destroyed)
      return;
    destroyed = true;
    if (typeof stream.abort === 'function' && typeof stream.setHeader === 'function')
      return stream.abort();
    if (typeof stream.destroy === 'function')
      return stream.destroy();
    once(new Error('Cannot call pipe after a stream was destroyed'));
  };
}
