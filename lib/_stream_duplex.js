'use strict';

// A duplex stream is both readable and writable: a Readable that also has the methods of
// Writable. Once the readable side ends, the writable side is ended too unless
// allowHalfOpen is left true.

module.exports = Duplex;

var util = require('util');
var Readable = require('_stream_readable');
var Writable = require('_stream_writable');

util.inherits(Duplex, Readable);

var keys = Object.keys(Writable.prototype);
for (var v = 0; v < keys.length; v++) {
  var method = keys[v];
  if (!Duplex.prototype[method])
    Duplex.prototype[method] = Writable.prototype[method];
}
Object.keys(Writable.stateGetters).forEach(function(name) {
  Object.defineProperty(Duplex.prototype, name, {
    configurable: true,
    enumerable: false,
    get: Writable.stateGetters[name]
  });
});

// One side may end while the other goes on; stored on a stream only when false.
Duplex.prototype.allowHalfOpen = true;

function Duplex(options) {
  if (!(this instanceof Duplex))
    return new Duplex(options);

  Readable.call(this, options);
  Writable.call(this, options);

  if (options && options.readable === false)
    this.readable = false;

  if (options && options.writable === false)
    this.writable = false;

  if (options && options.allowHalfOpen === false)
    this.allowHalfOpen = false;

  this.on('end', onend);
}

// Runs once, as a once listener would, without the wrapper a once listener costs each stream.
function onend() {
  this.removeListener('end', onend);
  if (this.allowHalfOpen || this._writableState.ended)
    return;

  // Writes made in the same tick still go out before the end.
  process.nextTick(this.end.bind(this));
}
