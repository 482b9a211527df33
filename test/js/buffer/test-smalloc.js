// External memory for plain objects: allocation of every type, release, copy and views.
var common = require('../../common');
var smalloc = require('smalloc');
var binding = process.binding('smalloc');

var Types = smalloc.Types;
common.deepEqual(Object.keys(Types), ['Int8', 'Uint8', 'Int16', 'Uint16', 'Int32', 'Uint32',
                                      'Float', 'Double', 'Uint8Clamped']);
Types.Int8 = 99;
common.equal(Types.Int8, 1);
common.equal(smalloc.kMaxLength, 0x3fffffff);
smalloc.kMaxLength = 1;
common.equal(smalloc.kMaxLength, 0x3fffffff);

// [type, value stored, value read back]
[[undefined, 257, 1], [Types.Int8, 255, -1], [Types.Uint8, -1, 255], [Types.Int16, 0x18000, -0x8000],
 [Types.Uint16, -1, 0xffff], [Types.Int32, 0xffffffff, -1], [Types.Uint32, -1, 0xffffffff],
 [Types.Float, 0.1, Math.fround(0.1)], [Types.Double, 0.1, 0.1], [Types.Uint8Clamped, 300, 255]
].forEach(function(c) {
  var obj = smalloc.alloc(3, {}, c[0]);
  common.ok(smalloc.hasExternalData(obj), String(c[0]));
  obj[2] = c[1];
  common.equal(obj[2], c[2], 'type ' + c[0]);
  common.equal(obj[3], undefined);
});

// The object's prototype and own properties carry over; a number in its place is the type.
function Thing() { this.name = 'thing'; }
Thing.prototype.hello = function() { return 'hi ' + this.name; };
var thing = smalloc.alloc(4, new Thing());
common.ok(thing instanceof Thing);
common.equal(thing.hello(), 'hi thing');
thing[0] = 42;
common.equal(thing[0], 42);
var doubles = smalloc.alloc(2, Types.Double);
doubles[1] = 1.25;
common.equal(doubles[1], 1.25);

common.throws(function() { smalloc.alloc(1, 'x'); }, 'obj must be an Object', TypeError);
common.throws(function() { smalloc.alloc(1, {}, 10); }, 'unknown external array type: 10', TypeError);
common.throws(function() { smalloc.alloc(1, {}, 0); }, 'unknown external array type: 0', TypeError);
common.throws(function() { smalloc.alloc(1, []); }, 'Arrays are not supported', TypeError);
common.throws(function() { smalloc.alloc(0x40000000); }, 'n > kMaxLength', RangeError);
common.throws(function() { smalloc.alloc(0x10000000, Types.Double); }, 'n > kMaxLength', RangeError);
common.throws(function() { smalloc.alloc(1, thing); }, 'object already has external array data',
              TypeError);

// dispose releases the memory; what stays behind reads as empty.
var gone = smalloc.alloc(8);
gone[0] = 1;
smalloc.dispose(gone);
common.equal(gone[0], undefined);
common.equal(smalloc.hasExternalData(gone), true);
common.throws(function() { smalloc.dispose(1); }, 'obj must be an Object', TypeError);
common.throws(function() { smalloc.dispose(new Buffer(1)); }, 'obj cannot be a Buffer', TypeError);
// The pool that small buffers share cannot be released under them either.
common.throws(function() { smalloc.dispose(new Buffer(1).parent); }, 'obj cannot be a Buffer',
              TypeError);
common.throws(function() { smalloc.dispose(new Uint8Array(1)); }, 'obj cannot be a typed array',
              TypeError);
common.throws(function() { smalloc.dispose({}); }, 'obj has no external array data', Error);

// copyOnto, in bytes for byte arrays and in source elements otherwise.
function items(obj, from, to) {
  var out = [];
  for (var k = from; k < to; k++) out.push(obj[k]);
  return out;
}
var src = smalloc.alloc(6), dest = smalloc.alloc(6);
for (var i = 0; i < 6; i++) src[i] = i + 1;
smalloc.copyOnto(src, 1, dest, 2, 3);
common.deepEqual(items(dest, 2, 5), [2, 3, 4]);
smalloc.copyOnto(src, 0, src, 2, 4);  // overlapping
common.deepEqual(items(src, 0, 6), [1, 2, 1, 2, 3, 4]);
var words = smalloc.alloc(2, Types.Uint16);
words[0] = 0x0201;
words[1] = 0x0403;
var bytes = smalloc.alloc(4);
smalloc.copyOnto(words, 0, bytes, 0, 2);
common.deepEqual([bytes[0], bytes[1], bytes[2], bytes[3]], [1, 2, 3, 4]);
[[[1, 0, {}, 0, 0], 'source must be an object', TypeError],
 [[src, 0, 1, 0, 0], 'dest must be an object', TypeError],
 [[{}, 0, dest, 0, 0], 'source has no external array data', Error],
 [[src, 0, {}, 0, 0], 'dest has no external array data', Error],
 [[src, 0, dest, 0, 7], 'copy_length > source_length', RangeError],
 [[src, 0, smalloc.alloc(2), 0, 3], 'copy_length > dest_length', RangeError],
 [[src, 7, dest, 0, 0], 'source_start > source_length', RangeError],
 [[src, 0, dest, 7, 0], 'dest_start > dest_length', RangeError],
 [[src, 4, dest, 0, 3], 'source_start + copy_length > source_length', RangeError],
 [[src, 0, dest, 4, 3], 'dest_start + copy_length > dest_length', RangeError],
 [[words, 0, bytes, 0, 3], 'copy_length > source_length', RangeError],
 [[new BigInt64Array(1), 0, bytes, 0, 1], 'unknown source external array type', TypeError],
 [[bytes, 0, new BigInt64Array(1), 0, 1], 'unknown dest external array type', TypeError],
].forEach(function(c) {
  common.throws(function() { smalloc.copyOnto.apply(null, c[0]); }, c[1], c[2]);
});

// truncate and sliceOnto give views of the same block.
var whole = smalloc.alloc(8);
var short = binding.truncate(whole, 3);
short[0] = 9;
common.equal(whole[0], 9);
common.equal(short[3], undefined);
common.throws(function() { binding.truncate(whole, 9); },
              'truncate length is bigger than current one', RangeError);
common.throws(function() { binding.truncate(whole, 0x40000000); },
              'truncate length is bigger than kMaxLength', RangeError);
common.throws(function() { binding.truncate({}, 1); }, 'object has no external array data',
              TypeError);
var part = binding.sliceOnto(whole, new Thing(), 2, 5);
common.ok(part instanceof Thing);
part[0] = 7;
common.equal(whole[2], 7);
common.equal(part[3], undefined);
common.equal(binding.isTypedArray(part), false);
common.equal(binding.isTypedArray(new Buffer(1)), true);
common.throws(function() { binding.sliceOnto(whole, {}, 5, 9); }, 'out of range index', RangeError);
