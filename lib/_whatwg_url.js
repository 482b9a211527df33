'use strict';

// URL and URLSearchParams as browsers parse them: the parser's state machine over code points,
// hosts (domains through IDNA and Punycode, IPv4 in every base, IPv6), percent-encoding, and
// the setters, which reparse one part.

var punycode = require('punycode');

var SPECIAL = { 'ftp:': 21, 'file:': null, 'http:': 80, 'https:': 443, 'ws:': 80, 'wss:': 443 };

function isSpecialScheme(scheme) {
  return Object.prototype.hasOwnProperty.call(SPECIAL, scheme + ':');
}

function defaultPort(scheme) {
  var port = SPECIAL[scheme + ':'];
  return port === undefined ? null : port;
}

function invalidUrl(input) {
  var err = new TypeError('Invalid URL: ' + input);
  err.code = 'ERR_INVALID_URL';
  err.input = input;
  return err;
}

// Code point classes.
function isAsciiAlpha(c) { return (c >= 0x41 && c <= 0x5A) || (c >= 0x61 && c <= 0x7A); }
function isAsciiDigit(c) { return c >= 0x30 && c <= 0x39; }
function isAsciiHex(c) {
  return isAsciiDigit(c) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);
}
function isAsciiAlphanumeric(c) { return isAsciiAlpha(c) || isAsciiDigit(c); }

// Percent-encode sets: whether a code point is encoded.
function inC0Control(c) { return c < 0x20 || c > 0x7E; }
function inFragment(c) {
  return inC0Control(c) || c === 0x20 || c === 0x22 || c === 0x3C || c === 0x3E || c === 0x60;
}
function inQuery(c) {
  return inC0Control(c) || c === 0x20 || c === 0x22 || c === 0x23 || c === 0x3C || c === 0x3E;
}
function inSpecialQuery(c) { return inQuery(c) || c === 0x27; }
function inPath(c) { return inQuery(c) || c === 0x3F || c === 0x60 || c === 0x7B || c === 0x7D; }
function inUserinfo(c) {
  return inPath(c) || c === 0x2F || c === 0x3A || c === 0x3B || c === 0x3D || c === 0x40 ||
         (c >= 0x5B && c <= 0x5E) || c === 0x7C;
}
function inComponent(c) {
  return inUserinfo(c) || (c >= 0x24 && c <= 0x26) || c === 0x2B || c === 0x2C;
}
function inFormUrlencoded(c) {
  return inComponent(c) || c === 0x21 || (c >= 0x27 && c <= 0x29) || c === 0x7E;
}

var HEX = '0123456789ABCDEF';

function percentByte(b) {
  return '%' + HEX[b >> 4] + HEX[b & 15];
}

// The UTF-8 bytes of code point c, percent-encoded when inSet says so.
function encodeCodePoint(c, inSet) {
  if (!inSet(c)) return String.fromCodePoint(c);
  if (c < 0x80) return percentByte(c);
  if (c < 0x800) return percentByte(0xC0 | c >> 6) + percentByte(0x80 | c & 63);
  if (c < 0x10000)
    return percentByte(0xE0 | c >> 12) + percentByte(0x80 | c >> 6 & 63) + percentByte(0x80 | c & 63);
  return percentByte(0xF0 | c >> 18) + percentByte(0x80 | c >> 12 & 63) +
         percentByte(0x80 | c >> 6 & 63) + percentByte(0x80 | c & 63);
}

function percentEncodeString(s, inSet, spaceAsPlus) {
  var out = '';
  for (var i = 0; i < s.length; i++) {
    var c = s.codePointAt(i);
    if (c > 0xFFFF) i++;
    out += spaceAsPlus && c === 0x20 ? '+' : encodeCodePoint(c, inSet);
  }
  return out;
}

// Unpaired surrogates become U+FFFD, as for any text the web hands over.
function toUSVString(value) {
  var s = String(value);
  return /[\uD800-\uDFFF]/.test(s) ?
      s.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/g,
                function(m, before) { return (before || '') + '\uFFFD'; }) : s;
}

// The bytes of a percent-decoded string, as a string of UTF-8 decoded text.
function percentDecode(s) {
  if (s.indexOf('%') === -1) return s;
  var bytes = Buffer.from(s, 'utf8');
  var out = Buffer.alloc(bytes.length);
  var n = 0;
  for (var i = 0; i < bytes.length; i++) {
    var b = bytes[i];
    if (b === 0x25 && i + 2 < bytes.length && isAsciiHex(bytes[i + 1]) && isAsciiHex(bytes[i + 2])) {
      out[n++] = parseInt(String.fromCharCode(bytes[i + 1], bytes[i + 2]), 16);
      i += 2;
    } else {
      out[n++] = b;
    }
  }
  return out.toString('utf8', 0, n);
}


// Hosts.

function forbiddenHostCodePoint(c) {
  return c === 0 || c === 0x09 || c === 0x0A || c === 0x0D || c === 0x20 || c === 0x23 ||
         c === 0x2F || c === 0x3A || c === 0x3C || c === 0x3E || c === 0x3F || c === 0x40 ||
         c === 0x5B || c === 0x5C || c === 0x5D || c === 0x5E || c === 0x7C;
}

function forbiddenDomainCodePoint(c) {
  return forbiddenHostCodePoint(c) || c <= 0x1F || c === 0x25 || c === 0x7F;
}

var idna = null;

// A domain's ASCII form; null when it is not a valid domain name. A plain ASCII name without a
// Punycode label needs only lower-casing, so the IDNA table loads only for the others.
function domainToASCII(domain) {
  if (!/[^\x00-\x7F]|(?:^|\.)xn--/i.test(domain)) return domain.toLowerCase();
  if (idna === null) idna = require('_idna');
  return idna.toASCII(domain);
}

function endsInANumber(input) {
  var parts = input.split('.');
  if (parts[parts.length - 1] === '') {
    if (parts.length === 1) return false;
    parts.pop();
  }
  var last = parts[parts.length - 1];
  if (last !== '' && /^[0-9]+$/.test(last)) return true;
  return parseIPv4Number(last) !== null;
}

// A part of an IPv4 address in decimal, octal (0...) or hexadecimal (0x...); null when it is
// none.
function parseIPv4Number(input) {
  if (input === '') return null;
  var radix = 10;
  if (/^0[xX]/.test(input)) {
    input = input.slice(2);
    radix = 16;
  } else if (input.length > 1 && input.charAt(0) === '0') {
    input = input.slice(1);
    radix = 8;
  }
  if (input === '') return 0;
  var valid = radix === 16 ? /^[0-9a-fA-F]+$/ : radix === 8 ? /^[0-7]+$/ : /^[0-9]+$/;
  if (!valid.test(input)) return null;
  return parseInt(input, radix);
}

// The address as a number, or null when the host is not a valid IPv4 address (a failure).
function parseIPv4(input) {
  var parts = input.split('.');
  if (parts[parts.length - 1] === '' && parts.length > 1) parts.pop();
  if (parts.length > 4) return null;
  var numbers = [];
  for (var i = 0; i < parts.length; i++) {
    var n = parseIPv4Number(parts[i]);
    if (n === null) return null;
    numbers.push(n);
  }
  for (i = 0; i < numbers.length - 1; i++) {
    if (numbers[i] > 255) return null;
  }
  if (numbers[numbers.length - 1] >= Math.pow(256, 5 - numbers.length)) return null;
  var ipv4 = numbers[numbers.length - 1];
  for (i = 0; i < numbers.length - 1; i++)
    ipv4 += numbers[i] * Math.pow(256, 3 - i);
  return ipv4;
}

function serializeIPv4(address) {
  var out = [];
  for (var i = 0; i < 4; i++) {
    out.unshift(String(address % 256));
    address = Math.floor(address / 256);
  }
  return out.join('.');
}

// Eight 16-bit pieces, or null.
function parseIPv6(input) {
  var address = [0, 0, 0, 0, 0, 0, 0, 0];
  var pieceIndex = 0, compress = null, pointer = 0;
  var c = function() { return pointer < input.length ? input.charCodeAt(pointer) : NaN; };
  if (c() === 0x3A) {
    if (input.charCodeAt(1) !== 0x3A) return null;
    pointer += 2;
    compress = ++pieceIndex;
  }
  while (pointer < input.length) {
    if (pieceIndex === 8) return null;
    if (c() === 0x3A) {
      if (compress !== null) return null;
      pointer++;
      compress = ++pieceIndex;
      continue;
    }
    var value = 0, length = 0;
    while (length < 4 && isAsciiHex(c())) {
      value = value * 16 + parseInt(input.charAt(pointer), 16);
      pointer++;
      length++;
    }
    if (c() === 0x2E) {
      if (length === 0) return null;
      pointer -= length;
      if (pieceIndex > 6) return null;
      var numbersSeen = 0;
      while (pointer < input.length) {
        var ipv4Piece = null;
        if (numbersSeen > 0) {
          if (c() === 0x2E && numbersSeen < 4) pointer++;
          else return null;
        }
        if (!isAsciiDigit(c())) return null;
        while (isAsciiDigit(c())) {
          var number = c() - 0x30;
          if (ipv4Piece === null) ipv4Piece = number;
          else if (ipv4Piece === 0) return null;
          else ipv4Piece = ipv4Piece * 10 + number;
          if (ipv4Piece > 255) return null;
          pointer++;
        }
        address[pieceIndex] = address[pieceIndex] * 0x100 + ipv4Piece;
        numbersSeen++;
        if (numbersSeen === 2 || numbersSeen === 4) pieceIndex++;
      }
      if (numbersSeen !== 4) return null;
      break;
    } else if (c() === 0x3A) {
      pointer++;
      if (pointer === input.length) return null;
    } else if (pointer < input.length) {
      return null;
    }
    address[pieceIndex++] = value;
  }
  if (compress !== null) {
    var swaps = pieceIndex - compress;
    pieceIndex = 7;
    while (pieceIndex !== 0 && swaps > 0) {
      var t = address[compress + swaps - 1];
      address[compress + swaps - 1] = address[pieceIndex];
      address[pieceIndex] = t;
      pieceIndex--;
      swaps--;
    }
  } else if (pieceIndex !== 8) {
    return null;
  }
  return address;
}

function serializeIPv6(address) {
  // The longest run of two or more zero pieces is compressed.
  var best = -1, bestLength = 1;
  for (var i = 0; i < 8; i++) {
    if (address[i] !== 0) continue;
    var j = i;
    while (j < 8 && address[j] === 0) j++;
    if (j - i > bestLength) {
      best = i;
      bestLength = j - i;
    }
    i = j;
  }
  var out = '', ignore0 = false;
  for (i = 0; i < 8; i++) {
    if (ignore0 && address[i] === 0) continue;
    ignore0 = false;
    if (best === i) {
      out += i === 0 ? '::' : ':';
      ignore0 = true;
      continue;
    }
    out += address[i].toString(16);
    if (i !== 7) out += ':';
  }
  return '[' + out + ']';
}

// The serialized host, or null on failure.
function parseHost(input, isOpaque) {
  if (input.charAt(0) === '[') {
    if (input.charAt(input.length - 1) !== ']') return null;
    var address = parseIPv6(input.slice(1, -1));
    return address === null ? null : serializeIPv6(address);
  }
  var i, c;
  if (isOpaque) {
    for (i = 0; i < input.length; i++) {
      c = input.charCodeAt(i);
      if (c !== 0x25 && forbiddenHostCodePoint(c)) return null;
    }
    return percentEncodeString(input, inC0Control, false);
  }
  var domain = percentDecode(input);
  var ascii = domainToASCII(domain);
  if (ascii === null || ascii === '') return null;
  for (i = 0; i < ascii.length; i++) {
    if (forbiddenDomainCodePoint(ascii.charCodeAt(i))) return null;
  }
  if (endsInANumber(ascii)) {
    var ipv4 = parseIPv4(ascii);
    return ipv4 === null ? null : serializeIPv4(ipv4);
  }
  return ascii;
}


// The URL record and its parser.

function UrlRecord() {
  this.scheme = '';
  this.username = '';
  this.password = '';
  this.host = null;
  this.port = null;
  this.path = [];         // a string for an opaque path
  this.query = null;
  this.fragment = null;
}

UrlRecord.prototype.isSpecial = function() { return isSpecialScheme(this.scheme); };
UrlRecord.prototype.hasOpaquePath = function() { return typeof this.path === 'string'; };
UrlRecord.prototype.includesCredentials = function() {
  return this.username !== '' || this.password !== '';
};
// A relative reference keeps the base's credentials, host and port.
UrlRecord.prototype.takeAuthority = function(base) {
  this.username = base.username;
  this.password = base.password;
  this.host = base.host;
  this.port = base.port;
};
UrlRecord.prototype.shortenPath = function() {
  var path = this.path;
  if (this.scheme === 'file' && path.length === 1 && isNormalizedWindowsDriveLetter(path[0]))
    return;
  path.pop();
};
UrlRecord.prototype.copy = function() {
  var r = new UrlRecord();
  r.scheme = this.scheme;
  r.username = this.username;
  r.password = this.password;
  r.host = this.host;
  r.port = this.port;
  r.path = typeof this.path === 'string' ? this.path : this.path.slice();
  r.query = this.query;
  r.fragment = this.fragment;
  return r;
};
UrlRecord.prototype.pathString = function() {
  if (this.hasOpaquePath()) return this.path;
  var out = '';
  for (var i = 0; i < this.path.length; i++) out += '/' + this.path[i];
  return out;
};
UrlRecord.prototype.serialize = function(excludeFragment) {
  var out = this.scheme + ':';
  if (this.host !== null) {
    out += '//';
    if (this.includesCredentials()) {
      out += this.username;
      if (this.password !== '') out += ':' + this.password;
      out += '@';
    }
    out += this.host;
    if (this.port !== null) out += ':' + this.port;
  } else if (!this.hasOpaquePath() && this.path.length > 1 && this.path[0] === '') {
    out += '/.';
  }
  out += this.pathString();
  if (this.query !== null) out += '?' + this.query;
  if (!excludeFragment && this.fragment !== null) out += '#' + this.fragment;
  return out;
};

function isWindowsDriveLetter(s) {
  return s.length === 2 && isAsciiAlpha(s.charCodeAt(0)) && (s[1] === ':' || s[1] === '|');
}
function isNormalizedWindowsDriveLetter(s) {
  return isWindowsDriveLetter(s) && s[1] === ':';
}
// At cps[p]: a drive letter followed by the end or one of / \ ? #.
function startsWithWindowsDriveLetter(cps, p) {
  if (cps.length - p < 2) return false;
  if (!isAsciiAlpha(cps[p]) || (cps[p + 1] !== 0x3A && cps[p + 1] !== 0x7C)) return false;
  if (cps.length - p === 2) return true;
  var c = cps[p + 2];
  return c === 0x2F || c === 0x5C || c === 0x3F || c === 0x23;
}
function isSingleDot(s) { return s === '.' || s.toLowerCase() === '%2e'; }
function isDoubleDot(s) {
  s = s.toLowerCase();
  return s === '..' || s === '.%2e' || s === '%2e.' || s === '%2e%2e';
}

var S = {
  SCHEME_START: 1, SCHEME: 2, NO_SCHEME: 3, SPECIAL_RELATIVE_OR_AUTHORITY: 4,
  PATH_OR_AUTHORITY: 5, RELATIVE: 6, RELATIVE_SLASH: 7, SPECIAL_AUTHORITY_SLASHES: 8,
  SPECIAL_AUTHORITY_IGNORE_SLASHES: 9, AUTHORITY: 10, HOST: 11, HOSTNAME: 12, PORT: 13,
  FILE: 14, FILE_SLASH: 15, FILE_HOST: 16, PATH_START: 17, PATH: 18, OPAQUE_PATH: 19,
  QUERY: 20, FRAGMENT: 21
};

var EOF = -1;

function codePoints(s) {
  var out = [];
  for (var i = 0; i < s.length; i++) {
    var c = s.codePointAt(i);
    if (c > 0xFFFF) i++;
    out.push(c);
  }
  return out;
}

function fromCodePoints(cps, start, end) {
  var s = '';
  for (var i = start; i < end; i++) s += String.fromCodePoint(cps[i]);
  return s;
}

// The basic URL parser: a new record, or with url and stateOverride the record changed in
// place. Returns the record, null on failure, or undefined when an override stops early.
function basicParse(input, base, url, stateOverride) {
  if (!url) {
    url = new UrlRecord();
    input = input.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '');
  }
  input = input.replace(/[\t\n\r]/g, '');
  var state = stateOverride || S.SCHEME_START;
  var buffer = '';
  var atSignSeen = false, insideBrackets = false, passwordTokenSeen = false;
  var cps = codePoints(input);
  var pointer = 0;

  for (;; pointer++) {
    var c = pointer < cps.length ? cps[pointer] : EOF;
    var ch = c === EOF ? '' : String.fromCodePoint(c);
    switch (state) {
      case S.SCHEME_START:
        if (c !== EOF && isAsciiAlpha(c)) {
          buffer += ch.toLowerCase();
          state = S.SCHEME;
        } else if (!stateOverride) {
          state = S.NO_SCHEME;
          pointer--;
        } else {
          return null;
        }
        break;

      case S.SCHEME:
        if (c !== EOF && (isAsciiAlphanumeric(c) || c === 0x2B || c === 0x2D || c === 0x2E)) {
          buffer += ch.toLowerCase();
        } else if (c === 0x3A) {
          if (stateOverride) {
            if (url.isSpecial() !== isSpecialScheme(buffer)) return undefined;
            if ((url.includesCredentials() || url.port !== null) && buffer === 'file')
              return undefined;
            if (url.scheme === 'file' && url.host === '') return undefined;
          }
          url.scheme = buffer;
          if (stateOverride) {
            if (url.port === defaultPort(url.scheme)) url.port = null;
            return undefined;
          }
          buffer = '';
          if (url.scheme === 'file') {
            state = S.FILE;
          } else if (url.isSpecial() && base && base.scheme === url.scheme) {
            state = S.SPECIAL_RELATIVE_OR_AUTHORITY;
          } else if (url.isSpecial()) {
            state = S.SPECIAL_AUTHORITY_SLASHES;
          } else if (cps[pointer + 1] === 0x2F) {
            state = S.PATH_OR_AUTHORITY;
            pointer++;
          } else {
            url.path = '';
            state = S.OPAQUE_PATH;
          }
        } else if (!stateOverride) {
          buffer = '';
          state = S.NO_SCHEME;
          pointer = -1;
        } else {
          return null;
        }
        break;

      case S.NO_SCHEME:
        if (!base || (base.hasOpaquePath() && c !== 0x23)) return null;
        if (base.hasOpaquePath() && c === 0x23) {
          url.scheme = base.scheme;
          url.path = base.path;
          url.query = base.query;
          url.fragment = '';
          state = S.FRAGMENT;
        } else if (base.scheme !== 'file') {
          state = S.RELATIVE;
          pointer--;
        } else {
          state = S.FILE;
          pointer--;
        }
        break;

      case S.SPECIAL_RELATIVE_OR_AUTHORITY:
        if (c === 0x2F && cps[pointer + 1] === 0x2F) {
          state = S.SPECIAL_AUTHORITY_IGNORE_SLASHES;
          pointer++;
        } else {
          state = S.RELATIVE;
          pointer--;
        }
        break;

      case S.PATH_OR_AUTHORITY:
        if (c === 0x2F) {
          state = S.AUTHORITY;
        } else {
          state = S.PATH;
          pointer--;
        }
        break;

      case S.RELATIVE:
        url.scheme = base.scheme;
        if (c === 0x2F) {
          state = S.RELATIVE_SLASH;
        } else if (url.isSpecial() && c === 0x5C) {
          state = S.RELATIVE_SLASH;
        } else {
          url.takeAuthority(base);
          url.path = base.path.slice();
          url.query = base.query;
          if (c === 0x3F) {
            url.query = '';
            state = S.QUERY;
          } else if (c === 0x23) {
            url.fragment = '';
            state = S.FRAGMENT;
          } else if (c !== EOF) {
            url.query = null;
            url.shortenPath();
            state = S.PATH;
            pointer--;
          }
        }
        break;

      case S.RELATIVE_SLASH:
        if (url.isSpecial() && (c === 0x2F || c === 0x5C)) {
          state = S.SPECIAL_AUTHORITY_IGNORE_SLASHES;
        } else if (c === 0x2F) {
          state = S.AUTHORITY;
        } else {
          url.takeAuthority(base);
          state = S.PATH;
          pointer--;
        }
        break;

      case S.SPECIAL_AUTHORITY_SLASHES:
        if (c === 0x2F && cps[pointer + 1] === 0x2F) {
          state = S.SPECIAL_AUTHORITY_IGNORE_SLASHES;
          pointer++;
        } else {
          state = S.SPECIAL_AUTHORITY_IGNORE_SLASHES;
          pointer--;
        }
        break;

      case S.SPECIAL_AUTHORITY_IGNORE_SLASHES:
        if (c !== 0x2F && c !== 0x5C) {
          state = S.AUTHORITY;
          pointer--;
        }
        break;

      case S.AUTHORITY:
        if (c === 0x40) {
          if (atSignSeen) buffer = '%40' + buffer;
          atSignSeen = true;
          var bcps = codePoints(buffer);
          for (var i = 0; i < bcps.length; i++) {
            if (bcps[i] === 0x3A && !passwordTokenSeen) {
              passwordTokenSeen = true;
              continue;
            }
            var encoded = encodeCodePoint(bcps[i], inUserinfo);
            if (passwordTokenSeen) url.password += encoded;
            else url.username += encoded;
          }
          buffer = '';
        } else if (c === EOF || c === 0x2F || c === 0x3F || c === 0x23 ||
                   (url.isSpecial() && c === 0x5C)) {
          if (atSignSeen && buffer === '') return null;
          pointer -= codePoints(buffer).length + 1;
          buffer = '';
          state = S.HOST;
        } else {
          buffer += ch;
        }
        break;

      case S.HOST:
      case S.HOSTNAME:
        if (stateOverride && url.scheme === 'file') {
          pointer--;
          state = S.FILE_HOST;
        } else if (c === 0x3A && !insideBrackets) {
          if (buffer === '') return null;
          var host = parseHost(buffer, !url.isSpecial());
          if (host === null) return null;
          url.host = host;
          // Setting the host name ignores what follows a colon.
          if (stateOverride === S.HOSTNAME) return undefined;
          buffer = '';
          state = S.PORT;
        } else if (c === EOF || c === 0x2F || c === 0x3F || c === 0x23 ||
                   (url.isSpecial() && c === 0x5C)) {
          pointer--;
          if (url.isSpecial() && buffer === '') return null;
          if (stateOverride && buffer === '' &&
              (url.includesCredentials() || url.port !== null))
            return undefined;
          host = parseHost(buffer, !url.isSpecial());
          if (host === null) return null;
          url.host = host;
          buffer = '';
          state = S.PATH_START;
          if (stateOverride) return undefined;
        } else {
          if (c === 0x5B) insideBrackets = true;
          if (c === 0x5D) insideBrackets = false;
          buffer += ch;
        }
        break;

      case S.PORT:
        if (c !== EOF && isAsciiDigit(c)) {
          buffer += ch;
        } else if (c === EOF || c === 0x2F || c === 0x3F || c === 0x23 ||
                   (url.isSpecial() && c === 0x5C) || stateOverride) {
          if (buffer !== '') {
            var port = parseInt(buffer, 10);
            if (port > 65535) return null;
            url.port = port === defaultPort(url.scheme) ? null : port;
            buffer = '';
          }
          if (stateOverride) return undefined;
          state = S.PATH_START;
          pointer--;
        } else {
          return null;
        }
        break;

      case S.FILE:
        url.scheme = 'file';
        url.host = '';
        if (c === 0x2F || c === 0x5C) {
          state = S.FILE_SLASH;
        } else if (base && base.scheme === 'file') {
          url.host = base.host;
          url.path = base.path.slice();
          url.query = base.query;
          if (c === 0x3F) {
            url.query = '';
            state = S.QUERY;
          } else if (c === 0x23) {
            url.fragment = '';
            state = S.FRAGMENT;
          } else if (c !== EOF) {
            url.query = null;
            if (!startsWithWindowsDriveLetter(cps, pointer)) {
              url.shortenPath();
            } else {
              url.path = [];
            }
            state = S.PATH;
            pointer--;
          }
        } else {
          state = S.PATH;
          pointer--;
        }
        break;

      case S.FILE_SLASH:
        if (c === 0x2F || c === 0x5C) {
          state = S.FILE_HOST;
        } else {
          if (base && base.scheme === 'file') {
            url.host = base.host;
            if (!startsWithWindowsDriveLetter(cps, pointer) &&
                base.path.length > 0 && isNormalizedWindowsDriveLetter(base.path[0]))
              url.path.push(base.path[0]);
          }
          state = S.PATH;
          pointer--;
        }
        break;

      case S.FILE_HOST:
        if (c === EOF || c === 0x2F || c === 0x5C || c === 0x3F || c === 0x23) {
          pointer--;
          if (!stateOverride && isWindowsDriveLetter(buffer)) {
            state = S.PATH;
          } else if (buffer === '') {
            url.host = '';
            if (stateOverride) return undefined;
            state = S.PATH_START;
          } else {
            host = parseHost(buffer, !url.isSpecial());
            if (host === null) return null;
            if (host === 'localhost') host = '';
            url.host = host;
            if (stateOverride) return undefined;
            buffer = '';
            state = S.PATH_START;
          }
        } else {
          buffer += ch;
        }
        break;

      case S.PATH_START:
        if (url.isSpecial()) {
          state = S.PATH;
          if (c !== 0x2F && c !== 0x5C) pointer--;
        } else if (!stateOverride && c === 0x3F) {
          url.query = '';
          state = S.QUERY;
        } else if (!stateOverride && c === 0x23) {
          url.fragment = '';
          state = S.FRAGMENT;
        } else if (c !== EOF) {
          state = S.PATH;
          if (c !== 0x2F) pointer--;
        } else if (stateOverride && url.host === null) {
          url.path.push('');
        }
        break;

      case S.PATH:
        if (c === EOF || c === 0x2F || (url.isSpecial() && c === 0x5C) ||
            (!stateOverride && (c === 0x3F || c === 0x23))) {
          var slash = c === 0x2F || (url.isSpecial() && c === 0x5C);
          if (isDoubleDot(buffer)) {
            url.shortenPath();
            if (!slash) url.path.push('');
          } else if (isSingleDot(buffer) && !slash) {
            url.path.push('');
          } else if (!isSingleDot(buffer)) {
            if (url.scheme === 'file' && url.path.length === 0 && isWindowsDriveLetter(buffer))
              buffer = buffer[0] + ':';
            url.path.push(buffer);
          }
          buffer = '';
          // A file URL's path does not start with empty segments.
          if (url.scheme === 'file' && !slash)
            while (url.path.length > 1 && url.path[0] === '') url.path.shift();
          if (c === 0x3F) {
            url.query = '';
            state = S.QUERY;
          }
          if (c === 0x23) {
            url.fragment = '';
            state = S.FRAGMENT;
          }
        } else {
          buffer += encodeCodePoint(c, inPath);
        }
        break;

      case S.OPAQUE_PATH:
        if (c === 0x3F) {
          url.query = '';
          state = S.QUERY;
        } else if (c === 0x23) {
          url.fragment = '';
          state = S.FRAGMENT;
        } else if (c !== EOF) {
          url.path += encodeCodePoint(c, inC0Control);
        }
        break;

      case S.QUERY:
        if ((!stateOverride && c === 0x23) || c === EOF) {
          var inSet = url.isSpecial() ? inSpecialQuery : inQuery;
          url.query += percentEncodeString(buffer, inSet, false);
          buffer = '';
          if (c === 0x23) {
            url.fragment = '';
            state = S.FRAGMENT;
          }
        } else if (c !== EOF) {
          buffer += ch;
        }
        break;

      case S.FRAGMENT:
        if (c !== EOF) url.fragment += encodeCodePoint(c, inFragment);
        break;
    }
    if (pointer >= cps.length) break;
  }
  return url;
}


// application/x-www-form-urlencoded

function parseUrlencoded(input) {
  var list = [];
  var pieces = input.split('&');
  for (var i = 0; i < pieces.length; i++) {
    var piece = pieces[i];
    if (piece === '') continue;
    var eq = piece.indexOf('=');
    var name = eq === -1 ? piece : piece.slice(0, eq);
    var value = eq === -1 ? '' : piece.slice(eq + 1);
    list.push([percentDecode(name.replace(/\+/g, ' ')), percentDecode(value.replace(/\+/g, ' '))]);
  }
  return list;
}

function serializeUrlencoded(list) {
  var out = '';
  for (var i = 0; i < list.length; i++) {
    if (i !== 0) out += '&';
    out += percentEncodeString(list[i][0], inFormUrlencoded, true) + '=' +
           percentEncodeString(list[i][1], inFormUrlencoded, true);
  }
  return out;
}


// URL

var kRecord = Symbol('url record');
var kSearchParams = Symbol('url search params');

function recordOf(url) {
  if (!url || !url[kRecord]) throw new TypeError('Value of "this" must be of type URL');
  return url[kRecord];
}

function URL(input, base) {
  if (!(this instanceof URL)) throw new TypeError("Class constructor URL cannot be invoked without 'new'");
  if (arguments.length === 0) throw new TypeError('The "url" argument is required');
  input = toUSVString(input);
  var baseRecord = null;
  if (base !== undefined) {
    baseRecord = basicParse(toUSVString(base), null);
    if (baseRecord === null) throw invalidUrl(String(base));
  }
  var record = basicParse(input, baseRecord);
  if (record === null) throw invalidUrl(input);
  this[kRecord] = record;
  this[kSearchParams] = null;
}

URL.canParse = function(input, base) {
  try {
    new URL(input, base);
    return true;
  } catch (e) {
    return false;
  }
};

// The search params of a URL follow its query, and change it.
function updateSearchParams(url) {
  var params = url[kSearchParams];
  if (params !== null) {
    var query = url[kRecord].query;
    params._list = query === null ? [] : parseUrlencoded(query);
  }
}

function updateQuery(params) {
  var url = params._url;
  if (url === null) return;
  var serialized = serializeUrlencoded(params._list);
  url[kRecord].query = serialized === '' ? null : serialized;
}

function accessor(name, get, set) {
  var desc = { enumerable: true, configurable: true, get: get };
  if (set) desc.set = set;
  Object.defineProperty(URL.prototype, name, desc);
}

accessor('href', function() { return recordOf(this).serialize(false); }, function(value) {
  var record = basicParse(toUSVString(value), null);
  if (record === null) throw invalidUrl(String(value));
  recordOf(this);
  this[kRecord] = record;
  updateSearchParams(this);
});

accessor('origin', function() {
  var r = recordOf(this);
  if (r.scheme === 'blob') {
    var inner = basicParse(r.pathString(), null);
    if (inner !== null && (inner.scheme === 'http' || inner.scheme === 'https'))
      return originOf(inner);
    return 'null';
  }
  if (r.scheme === 'ftp' || r.scheme === 'http' || r.scheme === 'https' || r.scheme === 'ws' ||
      r.scheme === 'wss')
    return originOf(r);
  return 'null';
});

function originOf(r) {
  return r.scheme + '://' + r.host + (r.port === null ? '' : ':' + r.port);
}

accessor('protocol', function() { return recordOf(this).scheme + ':'; }, function(value) {
  basicParse(toUSVString(value) + ':', null, recordOf(this), S.SCHEME_START);
});

function cannotHaveCredentialsOrPort(r) {
  return r.host === null || r.host === '' || r.scheme === 'file';
}

accessor('username', function() { return recordOf(this).username; }, function(value) {
  var r = recordOf(this);
  if (cannotHaveCredentialsOrPort(r)) return;
  r.username = percentEncodeString(toUSVString(value), inUserinfo, false);
});

accessor('password', function() { return recordOf(this).password; }, function(value) {
  var r = recordOf(this);
  if (cannotHaveCredentialsOrPort(r)) return;
  r.password = percentEncodeString(toUSVString(value), inUserinfo, false);
});

accessor('host', function() {
  var r = recordOf(this);
  if (r.host === null) return '';
  return r.port === null ? r.host : r.host + ':' + r.port;
}, function(value) {
  var r = recordOf(this);
  if (r.hasOpaquePath()) return;
  basicParse(toUSVString(value), null, r, S.HOST);
});

accessor('hostname', function() {
  var r = recordOf(this);
  return r.host === null ? '' : r.host;
}, function(value) {
  var r = recordOf(this);
  if (r.hasOpaquePath()) return;
  basicParse(toUSVString(value), null, r, S.HOSTNAME);
});

accessor('port', function() {
  var r = recordOf(this);
  return r.port === null ? '' : String(r.port);
}, function(value) {
  var r = recordOf(this);
  if (cannotHaveCredentialsOrPort(r)) return;
  value = toUSVString(value);
  if (value === '') r.port = null;
  else basicParse(value, null, r, S.PORT);
});

accessor('pathname', function() { return recordOf(this).pathString(); }, function(value) {
  var r = recordOf(this);
  if (r.hasOpaquePath()) return;
  r.path = [];
  basicParse(toUSVString(value), null, r, S.PATH_START);
});

accessor('search', function() {
  var r = recordOf(this);
  return r.query === null || r.query === '' ? '' : '?' + r.query;
}, function(value) {
  var r = recordOf(this);
  value = toUSVString(value);
  if (value === '') {
    r.query = null;
    if (this[kSearchParams] !== null) this[kSearchParams]._list = [];
    return;
  }
  if (value.charAt(0) === '?') value = value.slice(1);
  r.query = '';
  basicParse(value, null, r, S.QUERY);
  updateSearchParams(this);
});

accessor('searchParams', function() {
  recordOf(this);
  if (this[kSearchParams] === null) {
    var params = new URLSearchParams();
    var query = this[kRecord].query;
    params._list = query === null ? [] : parseUrlencoded(query);
    params._url = this;
    this[kSearchParams] = params;
  }
  return this[kSearchParams];
});

accessor('hash', function() {
  var r = recordOf(this);
  return r.fragment === null || r.fragment === '' ? '' : '#' + r.fragment;
}, function(value) {
  var r = recordOf(this);
  value = toUSVString(value);
  if (value === '') {
    r.fragment = null;
    return;
  }
  if (value.charAt(0) === '#') value = value.slice(1);
  r.fragment = '';
  basicParse(value, null, r, S.FRAGMENT);
});

URL.prototype.toString = function() { return this.href; };
URL.prototype.toJSON = function() { return this.href; };

Object.defineProperty(URL.prototype, Symbol.toStringTag, { value: 'URL', configurable: true });
Object.defineProperty(URL.prototype, Symbol.for('kesh.util.inspect.custom'), {
  configurable: true,
  value: function(depth, options, inspect) {
    var fields = {};
    ['href', 'origin', 'protocol', 'username', 'password', 'host', 'hostname', 'port',
     'pathname', 'search', 'searchParams', 'hash'].forEach(function(k) { fields[k] = this[k]; }, this);
    return 'URL ' + inspect(fields, options);
  }
});


// URLSearchParams

function URLSearchParams(init) {
  if (!(this instanceof URLSearchParams))
    throw new TypeError("Class constructor URLSearchParams cannot be invoked without 'new'");
  this._list = [];
  this._url = null;
  if (init === undefined || init === null) return;
  if (typeof init === 'object' || typeof init === 'function') {
    if (typeof init[Symbol.iterator] === 'function') {
      var it = init[Symbol.iterator]();
      for (var step = it.next(); !step.done; step = it.next()) {
        var pair = step.value;
        if (pair === null || typeof pair !== 'object' || typeof pair[Symbol.iterator] !== 'function')
          throw new TypeError('Each query pair must be an iterable [name, value] tuple');
        pair = Array.from(pair);
        if (pair.length !== 2)
          throw new TypeError('Each query pair must be an iterable [name, value] tuple');
        this._list.push([toUSVString(pair[0]), toUSVString(pair[1])]);
      }
    } else {
      var keys = Object.keys(init);
      for (var i = 0; i < keys.length; i++)
        this._list.push([toUSVString(keys[i]), toUSVString(init[keys[i]])]);
    }
    return;
  }
  init = toUSVString(init);
  if (init.charAt(0) === '?') init = init.slice(1);
  this._list = parseUrlencoded(init);
}

function needArgs(n, have) {
  if (have < n) throw new TypeError('The "name" argument is required');
}

URLSearchParams.prototype.append = function(name, value) {
  needArgs(2, arguments.length);
  this._list.push([toUSVString(name), toUSVString(value)]);
  updateQuery(this);
};

URLSearchParams.prototype.delete = function(name, value) {
  needArgs(1, arguments.length);
  name = toUSVString(name);
  var matchValue = value !== undefined;
  if (matchValue) value = toUSVString(value);
  this._list = this._list.filter(function(p) {
    return !(p[0] === name && (!matchValue || p[1] === value));
  });
  updateQuery(this);
};

URLSearchParams.prototype.get = function(name) {
  needArgs(1, arguments.length);
  name = toUSVString(name);
  for (var i = 0; i < this._list.length; i++) {
    if (this._list[i][0] === name) return this._list[i][1];
  }
  return null;
};

URLSearchParams.prototype.getAll = function(name) {
  needArgs(1, arguments.length);
  name = toUSVString(name);
  return this._list.filter(function(p) { return p[0] === name; }).map(function(p) { return p[1]; });
};

URLSearchParams.prototype.has = function(name, value) {
  needArgs(1, arguments.length);
  name = toUSVString(name);
  var matchValue = value !== undefined;
  if (matchValue) value = toUSVString(value);
  return this._list.some(function(p) { return p[0] === name && (!matchValue || p[1] === value); });
};

URLSearchParams.prototype.set = function(name, value) {
  needArgs(2, arguments.length);
  name = toUSVString(name);
  value = toUSVString(value);
  var found = false;
  this._list = this._list.filter(function(p) {
    if (p[0] !== name) return true;
    if (found) return false;
    found = true;
    p[1] = value;
    return true;
  });
  if (!found) this._list.push([name, value]);
  updateQuery(this);
};

// By name in code units, keeping the order of equal names.
URLSearchParams.prototype.sort = function() {
  var indexed = this._list.map(function(p, i) { return [p, i]; });
  indexed.sort(function(a, b) {
    if (a[0][0] === b[0][0]) return a[1] - b[1];
    return a[0][0] < b[0][0] ? -1 : 1;
  });
  this._list = indexed.map(function(e) { return e[0]; });
  updateQuery(this);
};

URLSearchParams.prototype.forEach = function(callback, thisArg) {
  if (typeof callback !== 'function')
    throw new TypeError('The "callback" argument must be of type function');
  for (var i = 0; i < this._list.length; i++)
    callback.call(thisArg, this._list[i][1], this._list[i][0], this);
};

URLSearchParams.prototype.toString = function() { return serializeUrlencoded(this._list); };

Object.defineProperty(URLSearchParams.prototype, 'size', {
  configurable: true, enumerable: true,
  get: function() { return this._list.length; }
});

function iterate(params, kind) {
  var index = 0;
  var it = {
    next: function() {
      if (index >= params._list.length) return { value: undefined, done: true };
      var p = params._list[index++];
      return { value: kind === 'keys' ? p[0] : kind === 'values' ? p[1] : [p[0], p[1]],
               done: false };
    }
  };
  it[Symbol.iterator] = function() { return it; };
  return it;
}

URLSearchParams.prototype.keys = function() { return iterate(this, 'keys'); };
URLSearchParams.prototype.values = function() { return iterate(this, 'values'); };
URLSearchParams.prototype.entries = function() { return iterate(this, 'entries'); };
URLSearchParams.prototype[Symbol.iterator] = URLSearchParams.prototype.entries;
Object.defineProperty(URLSearchParams.prototype, Symbol.toStringTag,
                      { value: 'URLSearchParams', configurable: true });
Object.defineProperty(URLSearchParams.prototype, Symbol.for('kesh.util.inspect.custom'), {
  configurable: true,
  value: function(depth, options, inspect) {
    var entries = this._list.map(function(p) {
      return inspect(p[0], options) + ' => ' + inspect(p[1], options);
    });
    return 'URLSearchParams {' + (entries.length ? ' ' + entries.join(', ') + ' ' : '') + '}';
  }
});


exports.URL = URL;
exports.URLSearchParams = URLSearchParams;
exports.domainToASCII = function(domain) {
  var host = parseHost(toUSVString(domain), false);
  return host === null || host.charAt(0) === '[' ? '' : host;
};
exports.domainToUnicode = function(domain) {
  var host = parseHost(toUSVString(domain), false);
  return host === null || host.charAt(0) === '[' ? '' : punycode.toUnicode(host);
};
