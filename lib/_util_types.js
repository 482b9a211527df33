'use strict';

// util.types: what kind of built-in object a value is, by the engine's own brand checks,
// which a changed prototype or class tag cannot fool.

function brand(method) {
  return function(value) {
    if (value === null || typeof value !== 'object')
      return false;
    try {
      method.call(value);
      return true;
    } catch (e) {
      return false;
    }
  };
}

var typedArrayProto = Object.getPrototypeOf(Uint8Array.prototype);
var typedArrayTag = Object.getOwnPropertyDescriptor(typedArrayProto, Symbol.toStringTag).get;
var byteLengthOf = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get;
var sharedByteLengthOf = typeof SharedArrayBuffer === 'function' ?
    Object.getOwnPropertyDescriptor(SharedArrayBuffer.prototype, 'byteLength').get : null;
var mapSize = Object.getOwnPropertyDescriptor(Map.prototype, 'size').get;
var setSize = Object.getOwnPropertyDescriptor(Set.prototype, 'size').get;
var dataViewBuffer = Object.getOwnPropertyDescriptor(DataView.prototype, 'buffer').get;
var AsyncFunction = Object.getPrototypeOf(async function() {}).constructor;
var GeneratorFunction = Object.getPrototypeOf(function*() {}).constructor;
var AsyncGeneratorFunction = Object.getPrototypeOf(async function*() {}).constructor;
var mapIteratorProto = Object.getPrototypeOf(new Map().entries());
var setIteratorProto = Object.getPrototypeOf(new Set().entries());
var generatorProto = GeneratorFunction.prototype.prototype;
var asyncGeneratorProto = AsyncGeneratorFunction.prototype.prototype;

function tagOf(value) {
  return Object.prototype.toString.call(value);
}

function typedArrayKind(value) {
  return ArrayBuffer.isView(value) ? typedArrayTag.call(value) : undefined;
}

function typedArrayOf(name) {
  return function(value) {
    return typedArrayKind(value) === name;
  };
}

exports.isDate = brand(Date.prototype.getTime);
exports.isRegExp = brand(Object.getOwnPropertyDescriptor(RegExp.prototype, 'source').get);
exports.isMap = brand(mapSize);
exports.isSet = brand(setSize);
exports.isWeakMap = brand(function() { WeakMap.prototype.has.call(this, {}); });
exports.isWeakSet = brand(function() { WeakSet.prototype.has.call(this, {}); });
exports.isPromise = brand(function() { Promise.prototype.then.call(this); });
exports.isArrayBuffer = brand(byteLengthOf);
exports.isSharedArrayBuffer = sharedByteLengthOf ? brand(sharedByteLengthOf) :
                                                   function() { return false; };
exports.isAnyArrayBuffer = function(value) {
  return exports.isArrayBuffer(value) || exports.isSharedArrayBuffer(value);
};
exports.isDataView = brand(dataViewBuffer);
exports.isArrayBufferView = function(value) {
  return ArrayBuffer.isView(value);
};
exports.isTypedArray = function(value) {
  return typedArrayKind(value) !== undefined;
};
['Uint8Array', 'Uint8ClampedArray', 'Uint16Array', 'Uint32Array', 'Int8Array', 'Int16Array',
 'Int32Array', 'Float32Array', 'Float64Array', 'BigInt64Array', 'BigUint64Array'
].forEach(function(name) {
  exports['is' + name] = typedArrayOf(name);
});
exports.isNumberObject = brand(Number.prototype.valueOf);
exports.isStringObject = brand(String.prototype.valueOf);
exports.isBooleanObject = brand(Boolean.prototype.valueOf);
exports.isSymbolObject = brand(Symbol.prototype.valueOf);
exports.isBigIntObject = brand(BigInt.prototype.valueOf);
exports.isBoxedPrimitive = function(value) {
  return exports.isNumberObject(value) || exports.isStringObject(value) ||
         exports.isBooleanObject(value) || exports.isSymbolObject(value) ||
         exports.isBigIntObject(value);
};
exports.isNativeError = function(value) {
  return value instanceof Error || tagOf(value) === '[object Error]';
};
exports.isAsyncFunction = function(value) {
  return value instanceof AsyncFunction || value instanceof AsyncGeneratorFunction;
};
exports.isGeneratorFunction = function(value) {
  return value instanceof GeneratorFunction || value instanceof AsyncGeneratorFunction;
};
exports.isGeneratorObject = function(value) {
  if (value === null || typeof value !== 'object')
    return false;
  var proto = Object.getPrototypeOf(Object.getPrototypeOf(value));
  return proto === generatorProto || proto === asyncGeneratorProto;
};
exports.isMapIterator = function(value) {
  return value !== null && typeof value === 'object' &&
         Object.getPrototypeOf(value) === mapIteratorProto;
};
exports.isSetIterator = function(value) {
  return value !== null && typeof value === 'object' &&
         Object.getPrototypeOf(value) === setIteratorProto;
};
exports.isArgumentsObject = function(value) {
  return tagOf(value) === '[object Arguments]';
};
