'use strict';

// Parsing and forming of URL query strings.

var QueryString = exports;
var util = require('util');

function hasOwnProperty(obj, prop) {
  return Object.prototype.hasOwnProperty.call(obj, prop);
}

function charCode(c) {
  return c.charCodeAt(0);
}

function hexValue(c) {
  if (c >= 48 && c <= 57)  // 0-9
    return c - 48;
  if (c >= 97 && c <= 102)  // a-f
    return c - 97 + 10;
  if (c >= 65 && c <= 70)  // A-F
    return c - 65 + 10;
  return -1;
}

// Percent-decoding that never fails: a '%' without two hex digits stays as it is.
// Characters are stored as their low 8 bits.
QueryString.unescapeBuffer = function(s, decodeSpaces) {
  var out = new Buffer(s.length);
  var state = 'CHAR';  // then HEX0, HEX1
  var n, m, hexchar;

  // One step past the end flushes a pending '%'; what it stores itself is cut off below.
  for (var inIndex = 0, outIndex = 0; inIndex <= s.length; inIndex++) {
    var c = s.charCodeAt(inIndex);
    switch (state) {
      case 'CHAR':
        if (c === charCode('%')) {
          n = 0;
          m = 0;
          state = 'HEX0';
          break;
        }
        if (c === charCode('+') && decodeSpaces)
          c = charCode(' ');
        out[outIndex++] = c;
        break;

      case 'HEX0':
        state = 'HEX1';
        hexchar = c;
        n = hexValue(c);
        if (n < 0) {
          out[outIndex++] = charCode('%');
          out[outIndex++] = c;
          state = 'CHAR';
        }
        break;

      case 'HEX1':
        state = 'CHAR';
        m = hexValue(c);
        if (m < 0) {
          out[outIndex++] = charCode('%');
          out[outIndex++] = hexchar;
          out[outIndex++] = c;
          break;
        }
        out[outIndex++] = 16 * n + m;
        break;
    }
  }

  return out.slice(0, outIndex - 1);
};

QueryString.unescape = function(s, decodeSpaces) {
  try {
    return decodeURIComponent(s);
  } catch (e) {
    return QueryString.unescapeBuffer(s, decodeSpaces).toString();
  }
};

QueryString.escape = encodeURIComponent;

function stringifyPrimitive(v) {
  if (util.isString(v))
    return v;
  if (util.isBoolean(v))
    return v ? 'true' : 'false';
  if (util.isNumber(v))
    return isFinite(v) ? v : '';
  return '';
}

QueryString.stringify = QueryString.encode = function(obj, sep, eq, options) {
  sep = sep || '&';
  eq = eq || '=';

  var encode = QueryString.escape;
  if (options && typeof options.encodeURIComponent === 'function')
    encode = options.encodeURIComponent;

  if (!util.isObject(obj))
    return '';

  var keys = Object.keys(obj);
  var fields = [];
  for (var i = 0; i < keys.length; i++) {
    var k = keys[i];
    var v = obj[k];
    var ks = encode(stringifyPrimitive(k)) + eq;

    if (util.isArray(v)) {
      for (var j = 0; j < v.length; j++)
        fields.push(ks + encode(stringifyPrimitive(v[j])));
    } else {
      fields.push(ks + encode(stringifyPrimitive(v)));
    }
  }
  return fields.join(sep);
};

var plusRe = /\+/g;

QueryString.parse = QueryString.decode = function(qs, sep, eq, options) {
  sep = sep || '&';
  eq = eq || '=';
  var obj = {};

  if (!util.isString(qs) || qs.length === 0)
    return obj;

  qs = qs.split(sep);

  var maxKeys = 1000;
  if (options && util.isNumber(options.maxKeys))
    maxKeys = options.maxKeys;

  var len = qs.length;
  if (maxKeys > 0 && len > maxKeys)
    len = maxKeys;

  var decode = QueryString.unescape;
  if (options && typeof options.decodeURIComponent === 'function')
    decode = options.decodeURIComponent;

  for (var i = 0; i < len; ++i) {
    var x = qs[i].replace(plusRe, '%20');
    var idx = x.indexOf(eq);
    var kstr, vstr, k, v;

    if (idx >= 0) {
      kstr = x.substr(0, idx);
      vstr = x.substr(idx + eq.length);
    } else {
      kstr = x;
      vstr = '';
    }

    try {
      k = decode(kstr);
      v = decode(vstr);
    } catch (e) {
      k = QueryString.unescape(kstr, true);
      v = QueryString.unescape(vstr, true);
    }

    if (!hasOwnProperty(obj, k)) {
      // Assigning '__proto__' would change the prototype instead of adding the key.
      if (k === '__proto__')
        Object.defineProperty(obj, k, { value: v, writable: true, enumerable: true,
                                        configurable: true });
      else
        obj[k] = v;
    } else if (util.isArray(obj[k])) {
      obj[k].push(v);
    } else {
      obj[k] = [obj[k], v];
    }
  }

  return obj;
};
