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

function Duplex(options) {
  if (!(this instanceof Duplex))
    return new Duplex(options);

  Readable.call(this, options);
  Writable.call(this, options);

  if (options && options.readable === false)
    this.readable = false;

  if (options && options.writable === false)
    this.writable = false;

  this.allowHalfOpen = true;
  if (options && options.allowHalfOpen === false)
    this.allowHalfOpen = false;

  this.once('end', onend);
}

function onend() {
  if (this.allowHalfOpen || this._writableState.ended)
    return;

  // Writes made in the same tick still go out before the end.
  process.nextTick(this.end.bind(this));
}
