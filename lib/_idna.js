'use strict';

// Internationalized domain names the way URLs take them: every code point mapped by the IDNA
// table, the labels checked (normalisation, marks, joiners, right-to-left rules) and encoded
// with Punycode. Loaded only for hosts that are not plain ASCII.

var punycode = require('punycode');

var VALID = 0;
var IGNORED = 1;
var DISALLOWED = 2;
var SHIFTED = 3;  // mapped to the one code point at a distance
var MAPPED = 4;   // mapped to a string

// Bidi classes as the table numbers them.
var L = 1, R = 2, AL = 3, AN = 4, EN = 5, ES = 6, CS = 7, ET = 8, ON = 9, BN = 10, NSM = 11;
var JT_D = 1, JT_L = 2, JT_R = 3, JT_T = 4;
var VIRAMA = 0x80;
var MARK = 0x100;

var mapStarts, mapKinds, mapValues, propStarts, propValues;

function decodeStarts(s) {
  var parts = s.split(',');
  var starts = new Int32Array(parts.length);
  var at = 0;
  for (var i = 0; i < parts.length; i++) starts[i] = at += parseInt(parts[i], 36);
  return starts;
}

// The table is kept as compact text and unpacked on the first domain that needs it.
function load() {
  var table = require('_idna_table');
  mapStarts = decodeStarts(table.mapStarts);
  var values = table.mapValues.split('\n');
  mapKinds = new Uint8Array(values.length);
  mapValues = new Array(values.length);
  for (var i = 0; i < values.length; i++) {
    var v = values[i];
    var first = v.charAt(0);
    if (first === 'v') {
      mapKinds[i] = VALID;
    } else if (first === 'i') {
      mapKinds[i] = IGNORED;
    } else if (first === 'x') {
      mapKinds[i] = DISALLOWED;
    } else if (first === '=') {
      mapKinds[i] = MAPPED;
      mapValues[i] = v.slice(1);
    } else {
      mapKinds[i] = SHIFTED;
      mapValues[i] = parseInt(v, 10);
    }
  }
  propStarts = decodeStarts(table.propStarts);
  propValues = new Uint16Array(table.propValues.split(',').map(function(p) {
    return parseInt(p, 36);
  }));
}

// The index of the range that holds c.
function rangeOf(starts, c) {
  var lo = 0, hi = starts.length - 1;
  while (lo < hi) {
    var mid = (lo + hi + 1) >> 1;
    if (starts[mid] <= c) lo = mid;
    else hi = mid - 1;
  }
  return lo;
}

function props(c) { return propValues[rangeOf(propStarts, c)]; }
function bidiClass(c) { return props(c) & 15; }
function joiningType(c) { return props(c) >> 4 & 7; }

// The domain mapped code point by code point; null when it holds a disallowed one.
function map(domain) {
  var out = '';
  for (var i = 0; i < domain.length; i++) {
    var c = domain.codePointAt(i);
    if (c > 0xFFFF) i++;
    var at = rangeOf(mapStarts, c);
    switch (mapKinds[at]) {
      case VALID: out += String.fromCodePoint(c); break;
      case IGNORED: break;
      case DISALLOWED: return null;
      case SHIFTED: out += String.fromCodePoint(c + mapValues[at]); break;
      default: out += mapValues[at];
    }
  }
  return out;
}

// A zero width joiner or non-joiner must stand where the script needs it: after a virama, or
// (the non-joiner) between letters that join towards it.
function joinersFit(cps) {
  for (var i = 0; i < cps.length; i++) {
    var c = cps[i];
    if (c !== 0x200C && c !== 0x200D) continue;
    if (i > 0 && props(cps[i - 1]) & VIRAMA) continue;
    if (c === 0x200D) return false;
    var j = i - 1;
    while (j >= 0 && joiningType(cps[j]) === JT_T) j--;
    var before = j >= 0 ? joiningType(cps[j]) : 0;
    j = i + 1;
    while (j < cps.length && joiningType(cps[j]) === JT_T) j++;
    var after = j < cps.length ? joiningType(cps[j]) : 0;
    if ((before !== JT_L && before !== JT_D) || (after !== JT_R && after !== JT_D)) return false;
  }
  return true;
}

function labelValid(label, cps) {
  if (label.indexOf('.') !== -1 || label.normalize('NFC') !== label) return false;
  if (cps.length && props(cps[0]) & MARK) return false;
  for (var i = 0; i < cps.length; i++) {
    if (mapKinds[rangeOf(mapStarts, cps[i])] !== VALID) return false;
  }
  return joinersFit(cps);
}

function hasRtl(cps) {
  for (var i = 0; i < cps.length; i++) {
    var b = bidiClass(cps[i]);
    if (b === R || b === AL || b === AN) return true;
  }
  return false;
}

// The right-to-left label rules: a label starts with a strong letter, holds only classes that
// fit its direction, ends in a letter or digit of it, and an RTL label mixes no digit kinds.
var RTL_CLASSES = 1 << R | 1 << AL | 1 << AN | 1 << EN | 1 << ES | 1 << CS | 1 << ET | 1 << ON |
                  1 << BN | 1 << NSM;
var LTR_CLASSES = 1 << L | 1 << EN | 1 << ES | 1 << CS | 1 << ET | 1 << ON | 1 << BN | 1 << NSM;

function bidiValid(cps) {
  if (cps.length === 0) return true;
  var first = bidiClass(cps[0]);
  if (first !== L && first !== R && first !== AL) return false;
  var rtl = first !== L;
  var allowed = rtl ? RTL_CLASSES : LTR_CLASSES;
  var seen = 0;
  for (var i = 0; i < cps.length; i++) {
    var b = bidiClass(cps[i]);
    if (!(allowed & 1 << b)) return false;
    seen |= 1 << b;
  }
  var end = cps.length - 1;
  while (end > 0 && bidiClass(cps[end]) === NSM) end--;
  var last = 1 << bidiClass(cps[end]);
  if (rtl)
    return (last & (1 << R | 1 << AL | 1 << EN | 1 << AN)) !== 0 &&
           (seen & (1 << EN | 1 << AN)) !== (1 << EN | 1 << AN);
  return (last & (1 << L | 1 << EN)) !== 0;
}

// The domain's ASCII form, or null when it is not a valid domain name.
function toASCII(domain) {
  if (mapStarts === undefined) load();
  var mapped = map(domain);
  if (mapped === null) return null;
  var labels = mapped.normalize('NFC').split('.');
  var points = new Array(labels.length);
  var rtl = false;
  var i;
  for (i = 0; i < labels.length; i++) {
    var label = labels[i];
    if (label.slice(0, 4) === 'xn--') {
      try {
        label = punycode.decode(label.slice(4));
      } catch (e) {
        return null;
      }
      // An encoded label that stands for nothing or for plain ASCII would name another host.
      if (!/[^\x00-\x7F]/.test(label)) return null;
      labels[i] = label;
    }
    var cps = points[i] = punycode.ucs2.decode(label);
    if (!labelValid(label, cps)) return null;
    rtl = rtl || hasRtl(cps);
  }
  for (i = 0; i < labels.length; i++) {
    if (rtl && !bidiValid(points[i])) return null;
    if (/[^\x00-\x7F]/.test(labels[i])) labels[i] = 'xn--' + punycode.encode(labels[i]);
  }
  return labels.join('.');
}

exports.toASCII = toASCII;
