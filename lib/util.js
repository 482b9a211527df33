'use strict';

// Placeholders are scanned by hand: this runs for every console.log.
exports.format = function(f) {
  var len = arguments.length;
  var i, str;

  if (typeof f !== 'string') {
    if (len === 0)
      return '';
    str = inspect(f);
    for (i = 1; i < len; i++)
      str += ' ' + inspect(arguments[i]);
    return str;
  }

  i = 1;
  str = '';
  var last = 0;
  var p = f.indexOf('%');
  while (p !== -1 && p + 1 < f.length) {
    var c = f.charCodeAt(p + 1);
    if (c === 37) {  // %%
      str += f.slice(last, p + 1);
      last = p + 2;
      p += 2;
    } else if (c === 115 || c === 100 || c === 106) {  // %s %d %j
      if (i < len) {
        str += f.slice(last, p) + convert(c, arguments[i++]);
        last = p + 2;
      }
      p += 2;
    } else {
      p += 1;
    }
    p = f.indexOf('%', p);
  }
  str = last === 0 ? f : str + f.slice(last);

  for (; i < len; i++) {
    var x = arguments[i];
    if (x === null || typeof x !== 'object')
      str += ' ' + x;
    else
      str += ' ' + inspect(x);
  }
  return str;
};

function convert(c, arg) {
  if (c === 115)
    return String(arg);
  if (c === 100)
    return Number(arg);
  try {
    return JSON.stringify(arg);
  } catch (_) {
    return '[Circular]';
  }
}


exports.deprecate = function(fn, msg) {
  // Wrapped before the runtime is up: decide on the first call.
  if (typeof process === 'undefined') {
    return function() {
      return exports.deprecate(fn, msg).apply(this, arguments);
    };
  }

  if (process.noDeprecation === true)
    return fn;

  var warned = false;
  function deprecated() {
    if (!warned) {
      warned = true;
      if (process.throwDeprecation)
        throw new Error(msg);
      else if (process.traceDeprecation)
        console.trace(msg);
      else
        console.error(msg);
    }
    return fn.apply(this, arguments);
  }

  return deprecated;
};


var debugs = {};
var debugEnviron;
exports.debuglog = function(set) {
  if (debugEnviron === undefined)
    debugEnviron = process.env.KESH_DEBUG || '';
  set = set.toUpperCase();
  if (!debugs[set]) {
    var word = new RegExp('\\b' + set.replace(/[\\^$.*+?()[\]{}|]/g, '\\$&') + '\\b', 'i');
    if (word.test(debugEnviron)) {
      var pid = process.pid;
      debugs[set] = function() {
        var msg = exports.format.apply(exports, arguments);
        console.error('%s %d: %s', set, pid, msg);
      };
    } else {
      debugs[set] = function() {};
    }
  }
  return debugs[set];
};


// Options: showHidden, depth (null for no limit), colors, customInspect, maxArrayLength and
// maxStringLength (no limit by default), breakLength (60), sorted (true or a comparison of
// keys). The legacy form takes (obj, showHidden, depth, colors).
function inspect(obj, opts) {
  var ctx = {};
  if (arguments.length >= 3) ctx.depth = arguments[2];
  if (arguments.length >= 4) ctx.colors = arguments[3];
  if (typeof opts === 'boolean')
    ctx.showHidden = opts;
  else if (opts)
    exports._extend(ctx, opts);
  if (ctx.showHidden === undefined) ctx.showHidden = false;
  if (ctx.depth === undefined) ctx.depth = 2;
  if (ctx.colors === undefined) ctx.colors = false;
  if (ctx.customInspect === undefined) ctx.customInspect = true;
  if (ctx.maxArrayLength === undefined || ctx.maxArrayLength === null)
    ctx.maxArrayLength = Infinity;
  if (ctx.maxStringLength === undefined || ctx.maxStringLength === null)
    ctx.maxStringLength = Infinity;
  if (ctx.breakLength === undefined) ctx.breakLength = 60;
  ctx.seen = [];
  ctx.stylize = ctx.colors ? stylizeWithColor : stylizeNoColor;
  return formatValue(ctx, obj, ctx.depth);
}
exports.inspect = inspect;

// The key of an object's own text form for inspect, shared with other contexts.
var customInspect = Symbol.for('kesh.util.inspect.custom');
Object.defineProperty(inspect, 'custom', { value: customInspect });

// Terminal escapes as (start, end) codes.
inspect.colors = {
  'bold': [1, 22],
  'italic': [3, 23],
  'underline': [4, 24],
  'inverse': [7, 27],
  'white': [37, 39],
  'grey': [90, 39],
  'black': [30, 39],
  'blue': [34, 39],
  'cyan': [36, 39],
  'green': [32, 39],
  'magenta': [35, 39],
  'red': [31, 39],
  'yellow': [33, 39]
};

// Names are deliberately left without a style.
inspect.styles = {
  'special': 'cyan',
  'number': 'yellow',
  'boolean': 'yellow',
  'undefined': 'grey',
  'null': 'bold',
  'string': 'green',
  'symbol': 'green',
  'date': 'magenta',
  'regexp': 'red'
};

function stylizeWithColor(str, styleType) {
  var style = inspect.styles[styleType];
  if (!style)
    return str;
  var codes = inspect.colors[style];
  return '\u001b[' + codes[0] + 'm' + str + '\u001b[' + codes[1] + 'm';
}

function stylizeNoColor(str) {
  return str;
}

var noColorCtx = { stylize: stylizeNoColor, maxStringLength: Infinity };

// Promise states and proxy targets, which no script can read; the binding is taken at the
// first inspection that needs it, so that the module loads where there is no process.
var valueStateBinding = null;
function valueState() {
  return valueStateBinding || (valueStateBinding = process.binding('value_state'));
}
var PROMISE_PENDING = 0, PROMISE_REJECTED = 2;

function formatValue(ctx, value, recurseTimes) {
  // A proxy shows as its target, without running its traps.
  if (value !== null && (typeof value === 'object' || typeof value === 'function')) {
    var target;
    while ((target = valueState().proxyTarget(value)) !== undefined) {
      if (target === null)
        return ctx.stylize('<Revoked Proxy>', 'special');
      value = target;
    }
  }
  if (ctx.customInspect && value && typeof value[customInspect] === 'function' &&
      value[customInspect] !== inspect) {
    var custom = value[customInspect](recurseTimes, ctx, inspect);
    if (custom !== value)
      return typeof custom === 'string' ? custom : formatValue(ctx, custom, recurseTimes);
  }
  if (ctx.customInspect && value && typeof value.inspect === 'function' &&
      value.inspect !== inspect &&
      // Not the prototype that carries the method.
      !(value.constructor && value.constructor.prototype === value)) {
    var ret = value.inspect(recurseTimes, ctx);
    if (typeof ret !== 'string')
      ret = formatValue(ctx, ret, recurseTimes);
    return ret;
  }

  var primitive = formatPrimitive(ctx, value);
  if (primitive !== undefined)
    return primitive;

  var tag = objectToString(value);
  var raw = boxedPrimitive(value, tag);
  var keys = Object.keys(value);
  // Only with showHidden can a listed key be non-enumerable.
  var visibleKeys = null;
  if (ctx.showHidden) {
    visibleKeys = arrayToHash(keys);
    keys = hiddenKeys(value, visibleKeys);
  }
  if (typeof raw === 'string')
    keys = keys.filter(function(key) { return !(key >= 0 && key < raw.length); });
  var symbols = enumerableSymbols(value);
  if (symbols.length !== 0)
    keys = keys.concat(symbols);
  if (ctx.sorted)
    keys = sortedKeys(value, keys, typeof ctx.sorted === 'function' ? ctx.sorted : byText);

  var collection = collectionKind(value, tag);
  var isFn = typeof value === 'function';
  var isRe = tag === '[object RegExp]';
  var isDt = tag === '[object Date]';
  var isErr = isError(value);
  // The cause of an error is shown although it is not enumerable.
  if (isErr && !ctx.showHidden && Object.prototype.hasOwnProperty.call(value, 'cause') &&
      keys.indexOf('cause') === -1) {
    visibleKeys = arrayToHash(keys);
    keys.push('cause');
  }

  if (keys.length === 0 && collection === undefined) {
    if (isFn)
      return ctx.stylize(functionForm(value), 'special');
    if (isRe)
      return ctx.stylize(RegExp.prototype.toString.call(value), 'regexp');
    if (isDt)
      return ctx.stylize(Date.prototype.toString.call(value), 'date');
    if (isErr)
      return formatError(value);
    if (raw !== undefined)
      return ctx.stylize(boxedForm(raw), typeof raw);
  }

  var base = '';
  var array = Array.isArray(value) || collection === 'typed';
  var braces = array ? ['[', ']'] : ['{', '}'];

  if (isFn)
    base = ' ' + functionForm(value);
  else if (isRe)
    base = ' ' + RegExp.prototype.toString.call(value);
  else if (isDt)
    base = ' ' + Date.prototype.toUTCString.call(value);
  else if (isErr)
    base = ' ' + formatError(value);
  else if (raw !== undefined)
    base = ' ' + boxedForm(raw);

  // Maps, sets, promises, weak collections and typed arrays name their kind before the
  // braces; so does an object with its own class tag.
  if (collection !== undefined)
    braces[0] = collectionName(value, tag, collection) + ' ' + braces[0];
  else if (!isFn && !isErr && raw === undefined)
    braces[0] = taggedName(value, tag) + braces[0];

  if (keys.length === 0 && (!array || value.length === 0) &&
      (collection === undefined || collection === 'typed' || value.size === 0))
    return braces[0] + base + braces[1];

  if (recurseTimes < 0) {
    if (isRe)
      return ctx.stylize(RegExp.prototype.toString.call(value), 'regexp');
    return ctx.stylize('[Object]', 'special');
  }

  ctx.seen.push(value);

  var output;
  if (array)
    output = formatArray(ctx, value, recurseTimes, visibleKeys, keys);
  else if (collection !== undefined)
    output = formatCollection(ctx, value, recurseTimes, visibleKeys, keys, collection);
  else
    output = formatProperties(ctx, value, recurseTimes, visibleKeys, keys, false);

  ctx.seen.pop();

  return reduceToSingleString(ctx, output, base, braces);
}

function formatPrimitive(ctx, value) {
  switch (typeof value) {
    case 'undefined':
      return ctx.stylize('undefined', 'undefined');
    case 'string':
      var more = '';
      if (value.length > ctx.maxStringLength) {
        var left = value.length - ctx.maxStringLength;
        value = value.slice(0, ctx.maxStringLength);
        more = '... ' + left + ' more character' + (left > 1 ? 's' : '');
      }
      var simple = '\'' + JSON.stringify(value).replace(/^"|"$/g, '')
                                               .replace(/'/g, "\\'")
                                               .replace(/\\"/g, '"') + '\'';
      return ctx.stylize(simple, 'string') + more;
    case 'bigint':
      return ctx.stylize(value + 'n', 'number');
    case 'number':
      if (value === 0 && 1 / value < 0)
        return ctx.stylize('-0', 'number');
      return ctx.stylize('' + value, 'number');
    case 'boolean':
      return ctx.stylize('' + value, 'boolean');
    case 'symbol':
      return ctx.stylize(value.toString(), 'symbol');
  }
  if (value === null)
    return ctx.stylize('null', 'null');
  return undefined;
}

// The primitive inside a String, Number or Boolean object, else undefined. The class
// string alone can be forged; the valueOf of the matching type cannot.
function boxedPrimitive(value, tag) {
  var valueOf;
  if (tag === '[object String]')
    valueOf = String.prototype.valueOf;
  else if (tag === '[object Number]')
    valueOf = Number.prototype.valueOf;
  else if (tag === '[object Boolean]')
    valueOf = Boolean.prototype.valueOf;
  else
    return undefined;
  try {
    return valueOf.call(value);
  } catch (e) {
    return undefined;
  }
}

function boxedForm(raw) {
  var type = typeof raw;
  var name = type === 'string' ? 'String' : type === 'number' ? 'Number' : 'Boolean';
  return '[' + name + ': ' + formatPrimitive(noColorCtx, raw) + ']';
}

var AsyncFunction = Object.getPrototypeOf(async function() {});
var GeneratorFunction = Object.getPrototypeOf(function*() {});
var AsyncGeneratorFunction = Object.getPrototypeOf(async function*() {});
var fnToString = Function.prototype.toString;

function functionForm(fn) {
  var name = typeof fn.name === 'string' ? fn.name : '';
  var proto = Object.getPrototypeOf(fn);
  if (/^class\b/.test(fnToString.call(fn))) {
    var form = '[class ' + (name || '(anonymous)');
    if (typeof proto === 'function' && proto !== Function.prototype)
      form += ' extends ' + (proto.name || '(anonymous)');
    return form + ']';
  }
  var kind = proto === AsyncFunction ? 'AsyncFunction' :
             proto === GeneratorFunction ? 'GeneratorFunction' :
             proto === AsyncGeneratorFunction ? 'AsyncGeneratorFunction' : 'Function';
  return '[' + kind + (name ? ': ' + name : '') + ']';
}

// 'Foo [tag] ' for an object whose Symbol.toStringTag is its own word, else ''.
function taggedName(value, tag) {
  var word = tag.slice(8, -1);
  if (word === 'Object' || word === 'Array' || word === 'Arguments' || word === 'RegExp' ||
      word === 'Date' || word === 'Error' || typeof value[Symbol.toStringTag] !== 'string')
    return '';
  var ctor = constructorName(value);
  return (ctor === word ? word : (ctor || 'Object') + ' [' + word + ']') + ' ';
}

function constructorName(value) {
  for (var obj = value; obj !== null; obj = Object.getPrototypeOf(obj)) {
    var desc = Object.getOwnPropertyDescriptor(obj, 'constructor');
    if (desc && typeof desc.value === 'function' && typeof desc.value.name === 'string')
      return desc.value.name;
  }
  return '';
}

function formatError(value) {
  return '[' + Error.prototype.toString.call(value) + ']';
}

// With showHidden: every own name. An error shows its stack as a hidden property wherever
// the engine keeps it, and not the engine's own position fields, so that the output is
// the same on every engine.
function hiddenKeys(value, visibleKeys) {
  var keys = Object.getOwnPropertyNames(value);
  if (!isError(value))
    return keys;
  keys = keys.filter(function(key) {
    return visibleKeys[key] === true ||
           (key !== 'fileName' && key !== 'lineNumber' && key !== 'columnNumber');
  });
  if (keys.indexOf('stack') === -1 && typeof value.stack === 'string')
    keys.unshift('stack');
  return keys;
}

// Symbols among the keys have a text too.
function byText(a, b) {
  var x = String(a), y = String(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// The indices of an array keep their order; the other keys are sorted.
function sortedKeys(value, keys, compare) {
  if (!Array.isArray(value) && !ArrayBuffer.isView(value))
    return keys.sort(compare);
  var indices = [], names = [];
  for (var i = 0; i < keys.length; i++)
    (typeof keys[i] === 'string' && /^\d+$/.test(keys[i]) ? indices : names).push(keys[i]);
  return indices.concat(names.sort(compare));
}

function arrayToHash(array) {
  var hash = Object.create(null);
  for (var i = 0; i < array.length; i++)
    hash[array[i]] = true;
  return hash;
}

function enumerableSymbols(value) {
  var symbols = Object.getOwnPropertySymbols(value);
  if (symbols.length === 0)
    return symbols;
  return symbols.filter(function(sym) {
    return Object.prototype.propertyIsEnumerable.call(value, sym);
  });
}

// 'map', 'set', 'promise', 'weak' or 'typed' for the engine's collections, else undefined.
function collectionKind(value, tag) {
  if (ArrayBuffer.isView(value) && tag !== '[object DataView]')
    return 'typed';
  if (tag === '[object Promise]' && valueState().promiseState(value) !== undefined)
    return 'promise';
  if ((tag === '[object WeakMap]' && isCollection(value, WeakMap)) ||
      (tag === '[object WeakSet]' && isCollection(value, WeakSet)))
    return 'weak';
  if (tag === '[object Map]' && isCollection(value, Map))
    return 'map';
  if (tag === '[object Set]' && isCollection(value, Set))
    return 'set';
  return undefined;
}

function isCollection(value, Ctor) {
  try {
    Ctor.prototype.has.call(value);
    return true;
  } catch (e) {
    return false;
  }
}

function collectionName(value, tag, kind) {
  if (kind === 'map') return 'Map';
  if (kind === 'set') return 'Set';
  if (kind === 'promise') return 'Promise';
  return tag.slice(8, -1);
}

function moreItems(left) {
  return '... ' + left + ' more item' + (left > 1 ? 's' : '');
}

// Elements by the array's own index keys, so that a sparse array costs its elements only; a
// run of more than six holes is one entry.
function formatArray(ctx, value, recurseTimes, visibleKeys, keys) {
  var output = [];
  var length = value.length;
  var next = 0;  // the first index not yet shown
  for (var i = 0; i < keys.length && next < length; i++) {
    var key = keys[i];
    if (typeof key === 'symbol' || !/^(0|[1-9]\d*)$/.test(key) || +key >= length) continue;
    var index = +key;
    if (index < next) continue;
    next += addHoles(ctx, output, index - next);
    if (next < index || output.length >= ctx.maxArrayLength) break;
    output.push(formatProperty(ctx, value, recurseTimes, visibleKeys, key, true));
    next = index + 1;
  }
  if (next < length)
    next += addHoles(ctx, output, length - next);
  if (next < length)
    output.push(moreItems(length - next));
  for (i = 0; i < keys.length; i++) {
    key = keys[i];
    if (typeof key === 'symbol' || !/^\d+$/.test(key))
      output.push(formatProperty(ctx, value, recurseTimes, visibleKeys, key, true));
  }
  return output;
}

// The number of holes shown, fewer when the limit of entries cuts them short.
function addHoles(ctx, output, count) {
  if (count > 6) {
    if (output.length >= ctx.maxArrayLength) return 0;
    output.push(ctx.stylize('<' + count + ' empty items>', 'undefined'));
    return count;
  }
  for (var i = 0; i < count && output.length < ctx.maxArrayLength; i++)
    output.push('');
  return i;
}

function formatCollection(ctx, value, recurseTimes, visibleKeys, keys, kind) {
  var output = [];
  var next = recurseTimes === null ? null : recurseTimes - 1;
  var left = 0;
  if (kind === 'map') {
    Map.prototype.forEach.call(value, function(v, k) {
      if (output.length < ctx.maxArrayLength)
        output.push(formatEntry(ctx, k, next) + ' => ' + formatEntry(ctx, v, next));
      else
        left++;
    });
  } else if (kind === 'set') {
    Set.prototype.forEach.call(value, function(v) {
      if (output.length < ctx.maxArrayLength)
        output.push(formatEntry(ctx, v, next));
      else
        left++;
    });
  } else if (kind === 'weak') {
    output.push(ctx.stylize('<items unknown>', 'special'));
  } else {
    var state = valueState().promiseState(value);
    if (state[0] === PROMISE_PENDING)
      output.push(ctx.stylize('<pending>', 'special'));
    else
      output.push((state[0] === PROMISE_REJECTED ? ctx.stylize('<rejected>', 'special') + ' ' : '') +
                  formatEntry(ctx, state[1], next));
  }
  if (left !== 0)
    output.push(moreItems(left));
  return output.concat(formatProperties(ctx, value, recurseTimes, visibleKeys, keys, false));
}

function formatEntry(ctx, value, recurseTimes) {
  if (ctx.seen.indexOf(value) !== -1)
    return ctx.stylize('[Circular]', 'special');
  return formatValue(ctx, value, recurseTimes);
}

function formatProperties(ctx, value, recurseTimes, visibleKeys, keys, array) {
  var output = new Array(keys.length);
  for (var i = 0; i < keys.length; i++)
    output[i] = formatProperty(ctx, value, recurseTimes, visibleKeys, keys[i], array);
  return output;
}

function formatProperty(ctx, value, recurseTimes, visibleKeys, key, array) {
  var name, str;
  var desc = Object.getOwnPropertyDescriptor(value, key) || { value: value[key] };
  if (desc.get) {
    str = ctx.stylize(desc.set ? '[Getter/Setter]' : '[Getter]', 'special');
  } else if (desc.set) {
    str = ctx.stylize('[Setter]', 'special');
  }
  if (typeof key === 'symbol')
    name = '[' + ctx.stylize(key.toString(), 'symbol') + ']';
  else if (visibleKeys !== null && visibleKeys[key] !== true)
    name = '[' + key + ']';
  if (!str) {
    if (ctx.seen.indexOf(desc.value) === -1) {
      str = formatValue(ctx, desc.value, recurseTimes === null ? null : recurseTimes - 1);
      if (str.indexOf('\n') !== -1) {
        if (array) {
          str = str.split('\n').map(function(line) {
            return '  ' + line;
          }).join('\n').substr(2);
        } else {
          str = '\n' + str.split('\n').map(function(line) {
            return '   ' + line;
          }).join('\n');
        }
      }
    } else {
      str = ctx.stylize('[Circular]', 'special');
    }
  }
  if (name === undefined) {
    if (array && /^\d+$/.test(key))
      return str;
    if (/^[a-zA-Z_][a-zA-Z_0-9]*$/.test(key)) {
      name = ctx.stylize(key, 'name');
    } else {
      name = JSON.stringify('' + key).replace(/'/g, "\\'")
                                     .replace(/\\"/g, '"')
                                     .replace(/(^"|"$)/g, "'");
      name = ctx.stylize(name, 'string');
    }
  }
  return name + ': ' + str;
}

function reduceToSingleString(ctx, output, base, braces) {
  var length = 0;
  for (var i = 0; i < output.length; i++) {
    var entry = output[i];
    if (entry.indexOf('\u001b') !== -1)
      entry = entry.replace(/\u001b\[\d\d?m/g, '');
    length += entry.length + 1;
  }

  if (length > ctx.breakLength) {
    return braces[0] +
           (base === '' ? '' : base + '\n ') +
           ' ' +
           output.join(',\n  ') +
           ' ' +
           braces[1];
  }

  return braces[0] + base + ' ' + output.join(', ') + ' ' + braces[1];
}


exports.isArray = Array.isArray;

function isBoolean(arg) {
  return typeof arg === 'boolean';
}
exports.isBoolean = isBoolean;

function isNull(arg) {
  return arg === null;
}
exports.isNull = isNull;

function isNullOrUndefined(arg) {
  return arg == null;
}
exports.isNullOrUndefined = isNullOrUndefined;

function isNumber(arg) {
  return typeof arg === 'number';
}
exports.isNumber = isNumber;

function isString(arg) {
  return typeof arg === 'string';
}
exports.isString = isString;

function isSymbol(arg) {
  return typeof arg === 'symbol';
}
exports.isSymbol = isSymbol;

function isUndefined(arg) {
  return arg === void 0;
}
exports.isUndefined = isUndefined;

function isRegExp(re) {
  return isObject(re) && objectToString(re) === '[object RegExp]';
}
exports.isRegExp = isRegExp;

function isObject(arg) {
  return typeof arg === 'object' && arg !== null;
}
exports.isObject = isObject;

function isDate(d) {
  return isObject(d) && objectToString(d) === '[object Date]';
}
exports.isDate = isDate;

function isError(e) {
  return isObject(e) && (objectToString(e) === '[object Error]' || e instanceof Error);
}
exports.isError = isError;

function isFunction(arg) {
  return typeof arg === 'function';
}
exports.isFunction = isFunction;

function isPrimitive(arg) {
  return arg === null ||
         typeof arg === 'boolean' ||
         typeof arg === 'number' ||
         typeof arg === 'string' ||
         typeof arg === 'symbol' ||
         typeof arg === 'undefined';
}
exports.isPrimitive = isPrimitive;

function isBuffer(arg) {
  return arg instanceof Buffer;
}
exports.isBuffer = isBuffer;

function objectToString(o) {
  return Object.prototype.toString.call(o);
}


function pad(n) {
  return n < 10 ? '0' + n : '' + n;
}

var months = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep',
              'Oct', 'Nov', 'Dec'];

// 26 Feb 16:19:34
function timestamp() {
  var d = new Date();
  var time = pad(d.getHours()) + ':' + pad(d.getMinutes()) + ':' + pad(d.getSeconds());
  return d.getDate() + ' ' + months[d.getMonth()] + ' ' + time;
}

exports.log = function() {
  console.log('%s - %s', timestamp(), exports.format.apply(exports, arguments));
};


exports.inherits = function(ctor, superCtor) {
  ctor.super_ = superCtor;
  ctor.prototype = Object.create(superCtor.prototype, {
    constructor: {
      value: ctor,
      enumerable: false,
      writable: true,
      configurable: true
    }
  });
};

exports._extend = function(origin, add) {
  if (!add || !isObject(add)) return origin;

  var keys = Object.keys(add);
  var i = keys.length;
  while (i--) {
    origin[keys[i]] = add[keys[i]];
  }
  return origin;
};


exports.p = exports.deprecate(function() {
  for (var i = 0, len = arguments.length; i < len; ++i)
    console.error(exports.inspect(arguments[i]));
}, 'util.p: Use console.error() instead');

exports.exec = exports.deprecate(function() {
  return require('child_process').exec.apply(this, arguments);
}, 'util.exec is now called `child_process.exec`.');

exports.print = exports.deprecate(function() {
  for (var i = 0, len = arguments.length; i < len; ++i)
    process.stdout.write(String(arguments[i]));
}, 'util.print: Use console.log instead');

exports.puts = exports.deprecate(function() {
  for (var i = 0, len = arguments.length; i < len; ++i)
    process.stdout.write(arguments[i] + '\n');
}, 'util.puts: Use console.log instead');

exports.debug = exports.deprecate(function(x) {
  process.stderr.write('DEBUG: ' + x + '\n');
}, 'util.debug: Use console.error instead');

exports.error = exports.deprecate(function() {
  for (var i = 0, len = arguments.length; i < len; ++i)
    process.stderr.write(arguments[i] + '\n');
}, 'util.error: Use console.error instead');

exports.pump = exports.deprecate(function(readStream, writeStream, callback) {
  var callbackCalled = false;

  function call(a, b, c) {
    if (callback && !callbackCalled) {
      callbackCalled = true;
      callback(a, b, c);
    }
  }

  readStream.addListener('data', function(chunk) {
    if (writeStream.write(chunk) === false) readStream.pause();
  });

  writeStream.addListener('drain', function() {
    readStream.resume();
  });

  readStream.addListener('end', function() {
    writeStream.end();
  });

  readStream.addListener('close', function() {
    call();
  });

  readStream.addListener('error', function(err) {
    call(err);
  });

  writeStream.addListener('error', function(err) {
    readStream.destroy();
    call(err);
  });
}, 'util.pump(): Use readableStream.pipe() instead');


var uv;
exports._errnoException = function(err, syscall, original) {
  if (uv === undefined) uv = process.binding('uv');
  var errname = uv.errname(err);
  var message = syscall + ' ' + errname;
  if (original)
    message += ' ' + original;
  var e = new Error(message);
  e.code = errname;
  e.errno = errname;
  e.syscall = syscall;
  return e;
};


// promisify (fn): a function returning a promise of what fn (..., callback) delivers; fn's
// promisify.custom property, when set, is that function already.
var customPromisify = Symbol.for('kesh.util.promisify.custom');

function promisify(original) {
  if (typeof original !== 'function')
    throw new TypeError('The "original" argument must be of type function');
  var custom = original[customPromisify];
  if (custom !== undefined) {
    if (typeof custom !== 'function')
      throw new TypeError('The "util.promisify.custom" property must be of type function');
    return custom;
  }

  function promisified() {
    var args = Array.prototype.slice.call(arguments);
    var self = this;
    return new Promise(function(resolve, reject) {
      args.push(function(err, value) {
        if (err)
          reject(err);
        else
          resolve(value);
      });
      original.apply(self, args);
    });
  }
  Object.setPrototypeOf(promisified, Object.getPrototypeOf(original));
  Object.defineProperty(promisified, customPromisify, { value: promisified, configurable: true });
  return Object.defineProperties(promisified, Object.getOwnPropertyDescriptors(original));
}
promisify.custom = customPromisify;
exports.promisify = promisify;

// callbackify (fn): a function taking a callback last that gets what fn's promise settles
// to; a rejection with a falsy reason arrives as an error carrying it.
exports.callbackify = function(original) {
  if (typeof original !== 'function')
    throw new TypeError('The "original" argument must be of type function');
  function callbackified() {
    var args = Array.prototype.slice.call(arguments);
    var callback = args.pop();
    if (typeof callback !== 'function')
      throw new TypeError('The last argument must be of type function');
    var self = this;
    Promise.resolve(original.apply(this, args)).then(function(value) {
      process.nextTick(callback.bind(self, null, value));
    }, function(reason) {
      if (!reason) {
        var er = new Error('Promise was rejected with a falsy value');
        er.code = 'ERR_FALSY_VALUE_REJECTION';
        er.reason = reason;
        reason = er;
      }
      process.nextTick(callback.bind(self, reason));
    });
  }
  Object.setPrototypeOf(callbackified, Object.getPrototypeOf(original));
  return Object.defineProperties(callbackified, Object.getOwnPropertyDescriptors(original));
};

// Loaded on first use.
function lazy(name, load) {
  Object.defineProperty(exports, name, {
    configurable: true,
    enumerable: true,
    get: function() {
      var value = load();
      Object.defineProperty(exports, name, { value: value, enumerable: true, writable: true,
                                             configurable: true });
      return value;
    }
  });
}
lazy('types', function() { return require('_util_types'); });
lazy('isDeepStrictEqual', function() { return require('_deep_equal'); });
lazy('TextEncoder', function() { return require('_text_coding').TextEncoder; });
lazy('TextDecoder', function() { return require('_text_coding').TextDecoder; });
