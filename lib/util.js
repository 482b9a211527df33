'use strict';

var formatRegExp = /%[sdj%]/g;
exports.format = function(f) {
  if (!isString(f)) {
    var objects = [];
    for (var i = 0; i < arguments.length; i++) {
      objects.push(inspect(arguments[i]));
    }
    return objects.join(' ');
  }

  var i = 1;
  var args = arguments;
  var len = args.length;
  var str = String(f).replace(formatRegExp, function(x) {
    if (x === '%%') return '%';
    if (i >= len) return x;
    switch (x) {
      case '%s': return String(args[i++]);
      case '%d': return Number(args[i++]);
      case '%j':
        try {
          return JSON.stringify(args[i++]);
        } catch (_) {
          return '[Circular]';
        }
      default:
        return x;
    }
  });
  for (var x = args[i]; i < len; x = args[++i]) {
    if (isNull(x) || !isObject(x)) {
      str += ' ' + x;
    } else {
      str += ' ' + inspect(x);
    }
  }
  return str;
};

// Marks a function deprecated: the first call prints the message (or throws, or traces,
// as the deprecation switches ask).
exports.deprecate = function(fn, msg) {
  if (process.noDeprecation === true) {
    return fn;
  }

  var warned = false;
  function deprecated() {
    if (!warned) {
      if (process.throwDeprecation) {
        throw new Error(msg);
      } else if (process.traceDeprecation) {
        console.trace(msg);
      } else {
        console.error(msg);
      }
      warned = true;
    }
    return fn.apply(this, arguments);
  }

  return deprecated;
};

var debugs = {};
var debugEnviron;
exports.debuglog = function(set) {
  if (isUndefined(debugEnviron))
    debugEnviron = process.env.KESH_DEBUG || '';
  set = set.toUpperCase();
  if (!debugs[set]) {
    if (new RegExp('\\b' + set + '\\b', 'i').test(debugEnviron)) {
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

function inspect(obj, opts) {
  var ctx = {
    seen: [],
    depth: 2
  };
  if (isObject(opts) && !isUndefined(opts.depth)) ctx.depth = opts.depth;
  return formatValue(ctx, obj, ctx.depth);
}
exports.inspect = inspect;

function formatPrimitive(value) {
  if (isUndefined(value)) return 'undefined';
  if (isString(value))
    return '\'' + JSON.stringify(value).replace(/^"|"$/g, '')
                                       .replace(/'/g, "\\'")
                                       .replace(/\\"/g, '"') + '\'';
  if (isNumber(value)) {
    if (value === 0 && 1 / value < 0) return '-0';
    return '' + value;
  }
  if (isBoolean(value)) return '' + value;
  if (isNull(value)) return 'null';
  if (isSymbol(value)) return value.toString();
  return undefined;
}

function formatValue(ctx, value, recurseTimes) {
  var primitive = formatPrimitive(value);
  if (primitive !== undefined) return primitive;

  if (isFunction(value) && Object.keys(value).length === 0)
    return '[Function' + (value.name ? ': ' + value.name : '') + ']';
  if (isRegExp(value)) return RegExp.prototype.toString.call(value);
  if (isDate(value)) return Date.prototype.toString.call(value);
  if (isError(value)) return '[' + Error.prototype.toString.call(value) + ']';

  if (ctx.seen.indexOf(value) !== -1) return '[Circular]';
  if (recurseTimes !== null && recurseTimes < 0)
    return isArray(value) ? '[Array]' : '[Object]';

  ctx.seen.push(value);
  var output;
  var keys = Object.keys(value);
  var nextDepth = recurseTimes === null ? null : recurseTimes - 1;
  if (isArray(value)) {
    output = [];
    for (var i = 0; i < value.length; i++)
      output.push(formatValue(ctx, value[i], nextDepth));
    keys.forEach(function(key) {
      if (!/^\d+$/.test(key))
        output.push(key + ': ' + formatValue(ctx, value[key], nextDepth));
    });
  } else {
    output = keys.map(function(key) {
      var name = /^[a-zA-Z_][a-zA-Z_0-9]*$/.test(key) ? key : formatPrimitive(key);
      return name + ': ' + formatValue(ctx, value[key], nextDepth);
    });
  }
  ctx.seen.pop();

  var braces = isArray(value) ? ['[', ']'] : ['{', '}'];
  if (output.length === 0) return braces[0] + braces[1];
  return braces[0] + ' ' + output.join(', ') + ' ' + braces[1];
}

function isArray(ar) {
  return Array.isArray(ar);
}
exports.isArray = isArray;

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
  return isObject(e) &&
      (objectToString(e) === '[object Error]' || e instanceof Error);
}
exports.isError = isError;

function isFunction(arg) {
  return typeof arg === 'function';
}
exports.isFunction = isFunction;

function isPrimitive(arg) {
  return arg === null ||
         typeof arg !== 'object' && typeof arg !== 'function';
}
exports.isPrimitive = isPrimitive;

function isBuffer(arg) {
  return arg instanceof Buffer;
}
exports.isBuffer = isBuffer;

function objectToString(o) {
  return Object.prototype.toString.call(o);
}

// Inherit the prototype methods from one constructor into another.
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
  // Don't do anything if add isn't an object
  if (!add || !isObject(add)) return origin;

  var keys = Object.keys(add);
  var i = keys.length;
  while (i--) {
    origin[keys[i]] = add[keys[i]];
  }
  return origin;
};

var uv;
exports._errnoException = function(err, syscall, original) {
  if (isUndefined(uv)) uv = process.binding('uv');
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
