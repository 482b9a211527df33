'use strict';

// The ASCII-compatible encoding of Unicode labels (RFC 3492) and its use on domain names.

var maxInt = 2147483647;  // 2^31 - 1

var base = 36;
var tMin = 1;
var tMax = 26;
var skew = 38;
var damp = 700;
var initialBias = 72;
var initialN = 128;
var delimiter = '-';

var regexPunycode = /^xn--/i;
var regexNonASCII = /[^ -~]/;
// The full stops of IDNA: ASCII, ideographic, fullwidth, halfwidth.
var regexSeparators = /\x2E|\u3002|\uFF0E|\uFF61/g;

var errors = {
  'overflow': 'Overflow: input needs wider integers to process',
  'not-basic': 'Illegal input >= 0x80 (not a basic code point)',
  'invalid-input': 'Invalid input'
};

var baseMinusTMin = base - tMin;
var floor = Math.floor;
var stringFromCharCode = String.fromCharCode;

function error(type) {
  throw new RangeError(errors[type]);
}

function mapDomain(string, fn) {
  return string.split(regexSeparators).map(fn).join('.');
}

// Code points of a string; a surrogate pair is one, an unpaired surrogate stays itself.
function ucs2decode(string) {
  var output = [];
  var counter = 0;
  var length = string.length;
  while (counter < length) {
    var value = string.charCodeAt(counter++);
    if (value >= 0xD800 && value <= 0xDBFF && counter < length) {
      var extra = string.charCodeAt(counter);
      if ((extra & 0xFC00) === 0xDC00) {
        counter++;
        output.push(((value & 0x3FF) << 10) + (extra & 0x3FF) + 0x10000);
        continue;
      }
    }
    output.push(value);
  }
  return output;
}

function ucs2encode(array) {
  var output = '';
  for (var i = 0; i < array.length; i++) {
    var value = array[i];
    if (value > 0xFFFF) {
      value -= 0x10000;
      output += stringFromCharCode(value >>> 10 & 0x3FF | 0xD800);
      value = 0xDC00 | value & 0x3FF;
    }
    output += stringFromCharCode(value);
  }
  return output;
}

// The digit value of a basic code point, or `base` when it is not a digit.
function basicToDigit(codePoint) {
  if (codePoint >= 48 && codePoint <= 57)  // 0-9
    return codePoint - 22;
  if (codePoint >= 65 && codePoint <= 90)  // A-Z
    return codePoint - 65;
  if (codePoint >= 97 && codePoint <= 122)  // a-z
    return codePoint - 97;
  return base;
}

// 0-25 to a-z, 26-35 to 0-9.
function digitToBasic(digit) {
  return digit < 26 ? digit + 97 : digit + 22;
}

function adapt(delta, numPoints, firstTime) {
  var k = 0;
  delta = firstTime ? floor(delta / damp) : delta >> 1;
  delta += floor(delta / numPoints);
  for (; delta > baseMinusTMin * tMax >> 1; k += base)
    delta = floor(delta / baseMinusTMin);
  return floor(k + (baseMinusTMin + 1) * delta / (delta + skew));
}

function threshold(k, bias) {
  return k <= bias ? tMin : (k >= bias + tMax ? tMax : k - bias);
}

function decode(input) {
  var output = [];
  var inputLength = input.length;
  var i = 0;
  var n = initialN;
  var bias = initialBias;
  var j, index, oldi, w, k, digit, t, out;

  // Everything before the last delimiter is copied as it is.
  var basic = input.lastIndexOf(delimiter);
  if (basic < 0)
    basic = 0;

  for (j = 0; j < basic; ++j) {
    if (input.charCodeAt(j) >= 0x80)
      error('not-basic');
    output.push(input.charCodeAt(j));
  }

  for (index = basic > 0 ? basic + 1 : 0; index < inputLength;) {
    // One generalized variable-length integer into i.
    for (oldi = i, w = 1, k = base; ; k += base) {
      if (index >= inputLength)
        error('invalid-input');

      digit = basicToDigit(input.charCodeAt(index++));

      if (digit >= base || digit > floor((maxInt - i) / w))
        error('overflow');

      i += digit * w;
      t = threshold(k, bias);

      if (digit < t)
        break;

      if (w > floor(maxInt / (base - t)))
        error('overflow');

      w *= base - t;
    }

    out = output.length + 1;
    bias = adapt(i - oldi, out, oldi === 0);

    if (floor(i / out) > maxInt - n)
      error('overflow');

    n += floor(i / out);
    i %= out;

    output.splice(i++, 0, n);
  }

  return ucs2encode(output);
}

function encode(input) {
  var output = '';
  var n = initialN;
  var delta = 0;
  var bias = initialBias;
  var j, m, q, k, t, currentValue, handledCPCountPlusOne;

  input = ucs2decode(input);
  var inputLength = input.length;

  for (j = 0; j < inputLength; ++j) {
    if (input[j] < 0x80)
      output += stringFromCharCode(input[j]);
  }

  var basicLength = output.length;
  var handledCPCount = basicLength;

  if (basicLength)
    output += delimiter;

  while (handledCPCount < inputLength) {
    // The smallest code point not yet handled.
    for (m = maxInt, j = 0; j < inputLength; ++j) {
      currentValue = input[j];
      if (currentValue >= n && currentValue < m)
        m = currentValue;
    }

    handledCPCountPlusOne = handledCPCount + 1;
    if (m - n > floor((maxInt - delta) / handledCPCountPlusOne))
      error('overflow');

    delta += (m - n) * handledCPCountPlusOne;
    n = m;

    for (j = 0; j < inputLength; ++j) {
      currentValue = input[j];

      if (currentValue < n && ++delta > maxInt)
        error('overflow');

      if (currentValue === n) {
        for (q = delta, k = base; ; k += base) {
          t = threshold(k, bias);
          if (q < t)
            break;
          output += stringFromCharCode(digitToBasic(t + (q - t) % (base - t)));
          q = floor((q - t) / (base - t));
        }

        output += stringFromCharCode(digitToBasic(q));
        bias = adapt(delta, handledCPCountPlusOne, handledCPCount === basicLength);
        delta = 0;
        ++handledCPCount;
      }
    }

    ++delta;
    ++n;
  }
  return output;
}

function toUnicode(domain) {
  return mapDomain(domain, function(label) {
    return regexPunycode.test(label) ? decode(label.slice(4).toLowerCase()) : label;
  });
}

function toASCII(domain) {
  return mapDomain(domain, function(label) {
    return regexNonASCII.test(label) ? 'xn--' + encode(label) : label;
  });
}

exports.version = '1.2.3';
exports.ucs2 = {
  decode: ucs2decode,
  encode: ucs2encode
};
exports.decode = decode;
exports.encode = encode;
exports.toASCII = toASCII;
exports.toUnicode = toUnicode;
