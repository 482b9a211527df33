'use strict';

// structuredClone (value): a deep copy of data: primitives, plain objects and arrays, dates,
// regular expressions, maps, sets, array buffers and their views, errors and boxed
// primitives, with shared and cyclic references kept. Functions, symbols and other objects
// that are no data cannot be copied.

var DOMException = require('_event_target').DOMException;
var types = require('_util_types');

module.exports = function structuredClone(value) {
  if (arguments.length === 0)
    throw new TypeError('The "value" argument is required');
  return clone(value, new Map());
};

function uncloneable(value) {
  return new DOMException(String(value) + ' could not be cloned.', 'DataCloneError');
}

var errorConstructors = {
  Error: Error, EvalError: EvalError, RangeError: RangeError, ReferenceError: ReferenceError,
  SyntaxError: SyntaxError, TypeError: TypeError, URIError: URIError
};

function clone(value, seen) {
  if (typeof value === 'function' || typeof value === 'symbol')
    throw uncloneable(typeof value === 'symbol' ? 'Symbol()' : value);
  if (value === null || typeof value !== 'object')
    return value;
  if (seen.has(value))
    return seen.get(value);

  var copy;
  if (Array.isArray(value)) {
    copy = new Array(value.length);
    seen.set(value, copy);
    copyProperties(value, copy, seen);
    return copy;
  }
  if (types.isDate(value))
    return remember(seen, value, new Date(value.getTime()));
  if (types.isRegExp(value))
    return remember(seen, value, new RegExp(value.source, value.flags));
  if (types.isBoxedPrimitive(value)) {
    if (types.isSymbolObject(value))
      throw uncloneable('Symbol()');
    return remember(seen, value, Object(value.valueOf()));
  }
  if (types.isArrayBuffer(value))
    return remember(seen, value, value.slice(0));
  if (ArrayBuffer.isView(value)) {
    var block = clone(value.buffer, seen);
    var Ctor = types.isDataView(value) ? DataView : viewConstructor(value);
    var length = types.isDataView(value) ? value.byteLength : value.length;
    return remember(seen, value, new Ctor(block, value.byteOffset, length));
  }
  if (types.isMap(value)) {
    copy = remember(seen, value, new Map());
    value.forEach(function(v, k) { copy.set(clone(k, seen), clone(v, seen)); });
    return copy;
  }
  if (types.isSet(value)) {
    copy = remember(seen, value, new Set());
    value.forEach(function(v) { copy.add(clone(v, seen)); });
    return copy;
  }
  if (types.isNativeError(value)) {
    var Err = errorConstructors[value.name] || Error;
    copy = remember(seen, value, new Err(value.message));
    if (value.stack !== undefined)
      copy.stack = value.stack;
    return copy;
  }
  if (types.isPromise(value) || types.isWeakMap(value) || types.isWeakSet(value))
    throw uncloneable(Object.prototype.toString.call(value));

  copy = remember(seen, value, {});
  copyProperties(value, copy, seen);
  return copy;
}

// Buffers come back as the typed array they are made of.
function viewConstructor(view) {
  var name = Object.prototype.toString.call(view).slice(8, -1);
  return global[name] || Uint8Array;
}

function remember(seen, value, copy) {
  seen.set(value, copy);
  return copy;
}

function copyProperties(from, to, seen) {
  var keys = Object.keys(from);
  for (var i = 0; i < keys.length; i++)
    to[keys[i]] = clone(from[keys[i]], seen);
}
