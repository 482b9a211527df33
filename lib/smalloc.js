'use strict';

// External memory on plain objects: alloc, dispose, copyOnto and sliceOnto.

var smalloc = process.binding('smalloc');
var util = require('util');

var kMaxLength = smalloc.kMaxLength;

exports.alloc = alloc;
exports.copyOnto = smalloc.copyOnto;
exports.dispose = dispose;
exports.hasExternalData = smalloc.hasExternalData;

Object.defineProperty(exports, 'kMaxLength', {
  enumerable: true, value: kMaxLength, writable: false
});

// The engine's element types, with their element sizes in bytes.
var Types = {};
var sizes = {};
[['Int8', 1, 1], ['Uint8', 2, 1], ['Int16', 3, 2], ['Uint16', 4, 2], ['Int32', 5, 4],
 ['Uint32', 6, 4], ['Float', 7, 4], ['Double', 8, 8], ['Uint8Clamped', 9, 1]
].forEach(function(entry) {
  Object.defineProperty(Types, entry[0], {
    enumerable: true, value: entry[1], writable: false
  });
  sizes[entry[1]] = entry[2];
});

Object.defineProperty(exports, 'Types', {
  enumerable: true, value: Types, writable: false
});


// The result carries the bytes: the engine cannot add them to an existing object, so it
// is a new object with obj's prototype and own properties.
function alloc(n, obj, type) {
  n = n >>> 0;

  if (obj === undefined)
    obj = {};

  if (typeof obj === 'number') {
    type = obj >>> 0;
    obj = {};
  } else if (util.isPrimitive(obj)) {
    throw new TypeError('obj must be an Object');
  }

  if (type !== undefined && sizes[type] === undefined)
    throw new TypeError('unknown external array type: ' + type);
  if (Array.isArray(obj))
    throw new TypeError('Arrays are not supported');
  if (n * sizes[type === undefined ? 2 : type] > kMaxLength)
    throw new RangeError('n > kMaxLength');

  return smalloc.alloc(obj, n, type);
}


function dispose(obj) {
  if (util.isPrimitive(obj))
    throw new TypeError('obj must be an Object');
  if (util.isBuffer(obj))
    throw new TypeError('obj cannot be a Buffer');
  if (smalloc.isTypedArray(obj))
    throw new TypeError('obj cannot be a typed array');
  if (!smalloc.hasExternalData(obj))
    throw new Error('obj has no external array data');

  smalloc.dispose(obj);
}
