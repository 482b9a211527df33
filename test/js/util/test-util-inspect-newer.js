// inspect of the values newer code makes: big integers, promises, classes, async and
// generator functions, weak collections, class tags, proxies, errors with a cause; sparse
// arrays in bounded text; the options maxArrayLength, maxStringLength, breakLength, sorted.
var common = require('../../common');
var util = require('util');

class Foo {}
class Bar extends Foo {}
var Anonymous = (function() { return class {}; })();
class Tagged { get [Symbol.toStringTag]() { return 'tag'; } }
var rejected = Promise.reject(new Error('no'));
rejected.catch(function() {});
var proxied = new Proxy({ a: 1 }, { get: function() { throw new Error('a trap ran'); },
                                    ownKeys: function() { throw new Error('a trap ran'); } });
var revocable = Proxy.revocable({}, {});
revocable.revoke();
var holes = [1, , 3];
var long = [1];
long[9] = 2;
var huge = new Array(1e9);
huge[5] = 'x';
var withKeys = Promise.resolve(1);
withKeys.note = 'n';

[
  // [value, options, text]
  [10n, {}, '10n'],
  [-(2n ** 70n), {}, '-1180591620717411303424n'],
  [[1n], {}, '[ 1n ]'],
  [Promise.resolve(3), {}, 'Promise { 3 }'],
  [new Promise(function() {}), {}, 'Promise { <pending> }'],
  [rejected, {}, 'Promise { <rejected> [Error: no] }'],
  [withKeys, {}, "Promise { 1, note: 'n' }"],
  [Promise.resolve({ a: { b: { c: 1 } } }), {}, 'Promise { { a: { b: [Object] } } }'],
  [Foo, {}, '[class Foo]'],
  [Bar, {}, '[class Bar extends Foo]'],
  [Anonymous, {}, '[class (anonymous)]'],
  [async function f() {}, {}, '[AsyncFunction: f]'],
  [function* g() {}, {}, '[GeneratorFunction: g]'],
  [async function* ag() {}, {}, '[AsyncGeneratorFunction: ag]'],
  [function plain() {}, {}, '[Function: plain]'],
  [new WeakMap([[{}, 1]]), {}, 'WeakMap { <items unknown> }'],
  [new WeakSet(), {}, 'WeakSet { <items unknown> }'],
  [new Tagged(), {}, 'Tagged [tag] {}'],
  [Object.defineProperty({ a: 1 }, Symbol.toStringTag, { value: 'Own' }), {}, 'Object [Own] { a: 1 }'],
  [Math, {}, 'Object [Math] {}'],
  [proxied, {}, '{ a: 1 }'],
  [revocable.proxy, {}, '<Revoked Proxy>'],
  [new Error('outer', { cause: new Error('inner') }), {}, '{ [Error: outer] [cause]: [Error: inner] }'],
  [new Error('plain'), {}, '[Error: plain]'],
  [holes, {}, '[ 1, , 3 ]'],
  [new Array(6), {}, '[ , , , , ,  ]'],
  [new Array(7), {}, '[ <7 empty items> ]'],
  [long, {}, '[ 1, <8 empty items>, 2 ]'],
  [huge, {}, "[ , , , , , 'x', <999999994 empty items> ]"],
  [[1, 2, 3, 4, 5], { maxArrayLength: 2 }, '[ 1, 2, ... 3 more items ]'],
  [[1, 2], { maxArrayLength: 2 }, '[ 1, 2 ]'],
  [[1, 2], { maxArrayLength: 0 }, '[ ... 2 more items ]'],
  [huge, { maxArrayLength: 3 }, '[ , , , ... 999999997 more items ]'],
  [new Set([1, 2, 3]), { maxArrayLength: 1 }, 'Set { 1, ... 2 more items }'],
  [new Map([[1, 2], [3, 4]]), { maxArrayLength: 1 }, 'Map { 1 => 2, ... 1 more item }'],
  [new Uint8Array(4), { maxArrayLength: 2 }, 'Uint8Array [ 0, 0, ... 2 more items ]'],
  ['abcdef', { maxStringLength: 2 }, "'ab'... 4 more characters"],
  ['abc', { maxStringLength: 2 }, "'ab'... 1 more character"],
  ['abc', { maxStringLength: 3 }, "'abc'"],
  [{ b: 1, a: 2, c: 3 }, { sorted: true }, '{ a: 2, b: 1, c: 3 }'],
  [{ b: 1, a: 2, c: 3 }, { sorted: function(x, y) { return x < y ? 1 : -1; } }, '{ c: 3, b: 1, a: 2 }'],
  [Object.assign([3, 1, 2], { b: 1, a: 2 }), { sorted: true }, '[ 3, 1, 2, a: 2, b: 1 ]'],
  [{ b: 1, [Symbol('s')]: 2, a: 3 }, { sorted: true }, '{ [Symbol(s)]: 2, a: 3, b: 1 }'],
  [{ aaaaaaaa: 1, bbbbbbbbb: 2 }, { breakLength: 10 }, '{ aaaaaaaa: 1,\n  bbbbbbbbb: 2 }'],
  [{ aaaaaaaa: 1, bbbbbbbbb: 2 }, {}, '{ aaaaaaaa: 1, bbbbbbbbb: 2 }'],
  [new Array(30).fill('x'), { breakLength: Infinity }, '[ ' + new Array(30).fill("'x'").join(', ') + ' ]'],
  // What the classic form already gives stays.
  [Object.create(null), {}, '{}'],
  [{ get x() { return 1; } }, {}, '{ x: [Getter] }']
].forEach(function(c) {
  common.equal(util.inspect(c[0], c[1]), c[2], c[2]);
});

// Inspecting a rejected promise is no handler: it is still reported as unhandled.
var unseen = Promise.reject(new Error('unseen'));
util.inspect(unseen);
process.on('unhandledRejection', common.mustCall(function(reason, promise) {
  common.equal(promise, unseen);
}));
// console.log uses the same forms.
common.equal(util.format('%s', 1), '1');
common.equal(util.format(10n, Promise.resolve(2)), '10n Promise { 2 }');
