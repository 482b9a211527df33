'use strict';

// Deep strict equality: same prototypes and class, equal own enumerable properties (Object.is
// on primitives), equal entries of maps and sets, equal contents of dates, regular
// expressions, boxed primitives and typed arrays; cycles compare by the pairs being visited.

var types = require('_util_types');

module.exports = function isDeepStrictEqual(a, b) {
  return equal(a, b, []);
};

function equal(a, b, visiting) {
  if (Object.is(a, b))
    return true;
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object')
    return false;
  if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b))
    return false;
  var tag = Object.prototype.toString.call(a);
  if (tag !== Object.prototype.toString.call(b))
    return false;

  for (var i = 0; i < visiting.length; i++) {
    if (visiting[i][0] === a && visiting[i][1] === b)
      return true;
  }
  visiting.push([a, b]);
  var result = sameContents(a, b, visiting) && sameKeys(a, b, visiting);
  visiting.pop();
  return result;
}

function sameContents(a, b, visiting) {
  if (Array.isArray(a))
    return a.length === b.length;
  if (types.isDate(a))
    return a.getTime() === b.getTime();
  if (types.isRegExp(a))
    return String(a) === String(b) && a.lastIndex === b.lastIndex;
  if (types.isNativeError(a))
    return a.message === b.message && a.name === b.name;
  if (types.isBoxedPrimitive(a))
    return Object.is(a.valueOf(), b.valueOf());
  if (ArrayBuffer.isView(a) || types.isAnyArrayBuffer(a))
    return sameBytes(a, b);
  if (types.isMap(a))
    return sameMaps(a, b, visiting);
  if (types.isSet(a))
    return sameSets(a, b, visiting);
  return true;
}

function bytesOf(v) {
  return ArrayBuffer.isView(v) ? new Uint8Array(v.buffer, v.byteOffset, v.byteLength) :
                                 new Uint8Array(v);
}

function sameBytes(a, b) {
  var x = bytesOf(a);
  var y = bytesOf(b);
  if (x.length !== y.length)
    return false;
  for (var i = 0; i < x.length; i++) {
    if (x[i] !== y[i])
      return false;
  }
  return true;
}

function ownKeys(o) {
  return Object.keys(o).concat(Object.getOwnPropertySymbols(o).filter(function(s) {
    return Object.prototype.propertyIsEnumerable.call(o, s);
  }));
}

function sameKeys(a, b, visiting) {
  var ka = ownKeys(a);
  var kb = ownKeys(b);
  if (ka.length !== kb.length)
    return false;
  for (var i = 0; i < ka.length; i++) {
    var key = ka[i];
    if (!Object.prototype.propertyIsEnumerable.call(b, key) ||
        !equal(a[key], b[key], visiting))
      return false;
  }
  return true;
}

// Object keys and values match any deeply equal one not matched yet.
function sameSets(a, b, visiting) {
  if (a.size !== b.size)
    return false;
  var unmatched = [];
  b.forEach(function(v) {
    if (!a.has(v))
      unmatched.push(v);
  });
  var ok = true;
  a.forEach(function(v) {
    if (!ok || b.has(v))
      return;
    var j = findEqual(unmatched, v, visiting);
    if (j === -1)
      ok = false;
    else
      unmatched.splice(j, 1);
  });
  return ok;
}

function sameMaps(a, b, visiting) {
  if (a.size !== b.size)
    return false;
  var unmatched = [];
  b.forEach(function(v, k) {
    if (!a.has(k))
      unmatched.push(k);
  });
  var ok = true;
  a.forEach(function(v, k) {
    if (!ok)
      return;
    if (b.has(k)) {
      ok = equal(v, b.get(k), visiting);
      return;
    }
    for (var j = 0; j < unmatched.length; j++) {
      if (equal(k, unmatched[j], visiting) && equal(v, b.get(unmatched[j]), visiting)) {
        unmatched.splice(j, 1);
        return;
      }
    }
    ok = false;
  });
  return ok;
}

function findEqual(list, v, visiting) {
  for (var j = 0; j < list.length; j++) {
    if (equal(v, list[j], visiting))
      return j;
  }
  return -1;
}
