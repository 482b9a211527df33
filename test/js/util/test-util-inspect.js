var common = require('../../common');
var util = require('util');
var inspect = util.inspect;

function named() {}
var withKeys = function() {};
withKeys.a = 1;
var sparse = [1, , 3];
sparse.length = 5;
var arrayExtra = [1, 2];
arrayExtra.key = 'v';
var boxedKeys = new String('ab');
boxedKeys.extra = true;
var circular = { a: 1 };
circular.me = circular;
var circularArray = [1];
circularArray.push(circularArray);
var dateKeys = new Date(0);
dateKeys.when = 'epoch';
var badDateKeys = new Date(NaN);
badDateKeys.x = 1;
var reKeys = /ab+c/gi;
reKeys.src = 1;
var errKeys = new Error('bad');
errKeys.code = 'E1';
var typeErr = new TypeError('wrong');
var custom = { inspect: function(depth, opts) { return 'custom at ' + depth; } };
var customObj = { inspect: function() { return { wrapped: [1] }; } };
function Proto() {}
Proto.prototype.inspect = function() { return 'instance'; };
var sym = Symbol('tag');
var symKeyed = { a: 1 };
symKeyed[sym] = 2;
var accessors = {};
Object.defineProperty(accessors, 'g', { get: function() {}, enumerable: true });
Object.defineProperty(accessors, 's', { set: function() {}, enumerable: true });
Object.defineProperty(accessors, 'gs', { get: function() {}, set: function() {},
                                         enumerable: true });
var hidden = { shown: 1 };
Object.defineProperty(hidden, 'secret', { value: 2, enumerable: false });
var nested = { a: { b: { c: { d: { e: 1 } } } } };
// Entries of 19 characters plus one each: 60 in total, then 61.
var long60 = { aaaa: 'aaaaaaaaaaa', bbbb: 'bbbbbbbbbbb', cccc: 'ccccccccccc' };
var long61 = { aaaa: 'aaaaaaaaaaa', bbbb: 'bbbbbbbbbbb', cccc: 'cccccccccccc' };

// [value, options, expected]
var cases = [
  // Primitives.
  [undefined, undefined, 'undefined'],
  [null, undefined, 'null'],
  [true, undefined, 'true'],
  [0, undefined, '0'],
  [-0, undefined, '-0'],
  [-1.5, undefined, '-1.5'],
  [NaN, undefined, 'NaN'],
  [Infinity, undefined, 'Infinity'],
  ['str', undefined, "'str'"],
  ["it's \"q\"\n\\", undefined, "'it\\'s \"q\"\\n\\\\'"],
  [sym, undefined, 'Symbol(tag)'],
  // Objects without keys.
  [{}, undefined, '{}'],
  [[], undefined, '[]'],
  [named, undefined, '[Function: named]'],
  [function() {}, undefined, '[Function]'],
  [/ab+c/gi, undefined, '/ab+c/gi'],
  [new Date(0), undefined, new Date(0).toString()],
  [new Date(NaN), undefined, 'Invalid Date'],
  [new Error('boom'), undefined, '[Error: boom]'],
  [typeErr, undefined, '[TypeError: wrong]'],
  [new String('ab'), undefined, "[String: 'ab']"],
  [new Number(-0), undefined, '[Number: -0]'],
  [new Boolean(false), undefined, '[Boolean: false]'],
  // Arrays.
  [[1, 'a', null], undefined, "[ 1, 'a', null ]"],
  [sparse, undefined, '[ 1, , 3, ,  ]'],
  [arrayExtra, undefined, "[ 1, 2, key: 'v' ]"],
  [[[[[1]]]], undefined, '[ [ [ [Object] ] ] ]'],
  // Objects and the base forms of objects with keys.
  [{ a: 1, 'b-c': 2, "d'e": 3, _f9: 4, '9x': 5 }, undefined,
   "{ a: 1, 'b-c': 2, 'd\\'e': 3, _f9: 4, '9x': 5 }"],
  [withKeys, undefined, '{ [Function: withKeys] a: 1 }'],
  [boxedKeys, undefined, "{ [String: 'ab'] extra: true }"],
  [dateKeys, undefined, "{ Thu, 01 Jan 1970 00:00:00 GMT when: 'epoch' }"],
  [badDateKeys, undefined, '{ Invalid Date x: 1 }'],
  [reKeys, undefined, '{ /ab+c/gi src: 1 }'],
  [errKeys, undefined, "{ [Error: bad] code: 'E1' }"],
  [circular, undefined, '{ a: 1, me: [Circular] }'],
  [circularArray, undefined, '[ 1, [Circular] ]'],
  [symKeyed, undefined, '{ a: 1, [Symbol(tag)]: 2 }'],
  [accessors, undefined, '{ g: [Getter], s: [Setter], gs: [Getter/Setter] }'],
  // Depth.
  [nested, undefined, '{ a: { b: { c: [Object] } } }'],
  [nested, { depth: 0 }, '{ a: [Object] }'],
  [nested, { depth: null }, '{ a: { b: { c: { d: { e: 1 } } } } }'],
  [{ r: /x/ }, { depth: -1 }, '[Object]'],
  [{ a: { r: /x/ } }, { depth: 0 }, '{ a: [Object] }'],
  [{ a: { r: /x/ } }, { depth: 0, showHidden: false }, '{ a: [Object] }'],
  [nested, undefined, '{ a: { b: { c: [Object] } } }'],
  // showHidden.
  [hidden, undefined, '{ shown: 1 }'],
  [hidden, true, '{ shown: 1, [secret]: 2 }'],
  [hidden, { showHidden: true }, '{ shown: 1, [secret]: 2 }'],
  [[1], true, '[ 1, [length]: 1 ]'],
  // Custom inspection.
  [custom, undefined, 'custom at 2'],
  [custom, { depth: 5 }, 'custom at 5'],
  [{ c: custom }, undefined, '{ c: custom at 1 }'],
  [custom, { customInspect: false }, '{ inspect: [Function: inspect] }'],
  [customObj, undefined, '{ wrapped: [ 1 ] }'],
  [new Proto(), undefined, 'instance'],
  [Proto.prototype, undefined, '{ inspect: [Function] }'],
  [{ inspect: inspect }, { depth: 1 }, '{ inspect: { [Function: inspect] colors: [Object], styles: [Object] } }'],
  // Line breaking past 60 characters.
  [long60, undefined, "{ aaaa: 'aaaaaaaaaaa', bbbb: 'bbbbbbbbbbb', cccc: 'ccccccccccc' }"],
  [long61, undefined,
   "{ aaaa: 'aaaaaaaaaaa',\n  bbbb: 'bbbbbbbbbbb',\n  cccc: 'cccccccccccc' }"],
  [{ inner: long61 }, undefined,
   "{ inner: \n   { aaaa: 'aaaaaaaaaaa',\n     bbbb: 'bbbbbbbbbbb',\n" +
   "     cccc: 'cccccccccccc' } }"],
  [[long61, 1], undefined,
   "[ { aaaa: 'aaaaaaaaaaa',\n    bbbb: 'bbbbbbbbbbb',\n" +
   "    cccc: 'cccccccccccc' },\n  1 ]"],
  [(function() { var f = function fn() {}; f.aaaaaaaaaaaaaaaaaaaa = 1;
                 f.bbbbbbbbbbbbbbbbbbbbbbb = 2; f.cccccccccccccccc = 3; return f; })(),
   undefined,
   '{ [Function: fn]\n  aaaaaaaaaaaaaaaaaaaa: 1,\n  bbbbbbbbbbbbbbbbbbbbbbb: 2,\n  cccccccccccccccc: 3 }'],
  // The engine's collections.
  [new Map([['k', 1], [2, { v: [] }]]), undefined, "Map { 'k' => 1, 2 => { v: [] } }"],
  [new Map(), undefined, 'Map {}'],
  [new Set([1, 'a']), undefined, "Set { 1, 'a' }"],
  [new Set(), undefined, 'Set {}'],
  [new Uint8Array([1, 2, 3]), undefined, 'Uint8Array [ 1, 2, 3 ]'],
  [new Float64Array(0), undefined, 'Float64Array []'],
  [{ m: new Map([[1, new Map([[2, 3]])]]) }, { depth: 0 }, '{ m: [Object] }']
];

cases.forEach(function(c, i) {
  var actual = c[1] === undefined ? inspect(c[0]) : inspect(c[0], c[1]);
  common.equal(actual, c[2], 'inspect case ' + i);
});

// A Map or Set holding itself.
var selfMap = new Map();
selfMap.set('me', selfMap);
common.equal(inspect(selfMap), "Map { 'me' => [Circular] }");

// The legacy argument form: (value, showHidden, depth, colors).
common.equal(inspect(hidden, true, 0, false), '{ shown: 1, [secret]: 2 }');
common.equal(inspect(nested, false, 0), '{ a: [Object] }');
common.equal(inspect(nested, false, null), '{ a: { b: { c: { d: { e: 1 } } } } }');

// Errors with showHidden show the stack and message, never engine position fields.
var shown = inspect(new Error('e1'), true);
common.ok(/^\{ \[Error: e1\]\n  \[stack\]: 'Error: e1\\n    at /.test(shown), shown);
common.ok(/\[message\]: 'e1' \}$/.test(shown), shown);
common.ok(!/fileName|lineNumber|columnNumber/.test(shown), shown);

// Colours: each styled piece is wrapped, names are not, and the tables can be changed.
function esc(code) { return '\u001b[' + code + 'm'; }
var colorCases = [
  [1, esc(33) + '1' + esc(39)],
  ['s', esc(32) + "'s'" + esc(39)],
  [undefined, esc(90) + 'undefined' + esc(39)],
  [null, esc(1) + 'null' + esc(22)],
  [false, esc(33) + 'false' + esc(39)],
  [sym, esc(32) + 'Symbol(tag)' + esc(39)],
  [named, esc(36) + '[Function: named]' + esc(39)],
  [/r/, esc(31) + '/r/' + esc(39)],
  [new Date(0), esc(35) + new Date(0).toString() + esc(39)],
  [new Number(3), esc(33) + '[Number: 3]' + esc(39)],
  [{ a: 1, 'b c': circular }, '{ a: ' + esc(33) + '1' + esc(39) + ', ' +
                              esc(32) + "'b c'" + esc(39) + ': { a: ' + esc(33) + '1' + esc(39) +
                              ', me: ' + esc(36) + '[Circular]' + esc(39) + ' } }']
];
colorCases.forEach(function(c) {
  common.equal(inspect(c[0], { colors: true }), c[1], 'coloured ' + String(c[0]));
});
common.equal(inspect(2, false, 2, true), esc(33) + '2' + esc(39));
// Escapes do not count towards the 60 characters.
var eleven = { a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8, i: 9, j: 10, k: 11 };
common.equal(inspect(eleven, { colors: true }).indexOf('\n'), -1);

common.deepEqual(inspect.colors.bold, [1, 22]);
common.deepEqual(Object.keys(inspect.colors),
                 ['bold', 'italic', 'underline', 'inverse', 'white', 'grey', 'black', 'blue',
                  'cyan', 'green', 'magenta', 'red', 'yellow']);
common.deepEqual(inspect.styles,
                 { special: 'cyan', number: 'yellow', boolean: 'yellow', undefined: 'grey',
                   null: 'bold', string: 'green', symbol: 'green', date: 'magenta',
                   regexp: 'red' });
var savedNumber = inspect.styles.number;
try {
  inspect.styles.number = 'blue';
  common.equal(inspect(1, { colors: true }), esc(34) + '1' + esc(39));
  inspect.styles.number = undefined;
  common.equal(inspect(1, { colors: true }), '1');
} finally {
  inspect.styles.number = savedNumber;
}

// A custom inspect gets the remaining depth and the options.
var received;
inspect({ x: { inspect: function(depth, opts) { received = [depth, opts.showHidden]; return ''; } } },
        { depth: 4, showHidden: true });
common.deepEqual(received, [3, true]);
