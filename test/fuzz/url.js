// url.parse, url.format and url.resolve on any text: they return, and what parse gives
// formats and parses again. Punycode, which parse uses for host names, on the same text: its
// decoders refuse bad input with a RangeError, and what its encoders make decodes back.
'use strict';
var fuzz = require('./driver');
var check = fuzz.check;
var url = require('url');
var punycode = require('punycode');

function punycodeRefuses(fn) {
  try {
    fn();
  } catch (e) {
    check(e instanceof RangeError, 'punycode threw ' + e);
  }
}

fuzz(function(data) {
  if (data.length === 0) return;
  var text = data.slice(1).toString(data[0] & 1 ? 'utf8' : 'binary');
  var parsed = url.parse(text, (data[0] & 2) !== 0, (data[0] & 4) !== 0);
  check(typeof parsed.href === 'string', 'href');
  var formatted = url.format(parsed);
  check(typeof formatted === 'string', 'format');
  check(typeof url.parse(formatted).href === 'string', 'parse of the format');
  check(typeof url.resolve('http://user@host.example:81/a/b?q#h', text) === 'string', 'resolve');
  check(typeof url.resolve(text, '../c?d') === 'string', 'resolve from it');

  punycodeRefuses(function() { punycode.decode(text); });
  punycodeRefuses(function() { punycode.toUnicode(text); });
  punycodeRefuses(function() {
    check(punycode.decode(punycode.encode(text)) === text, 'punycode round trip');
    check(typeof punycode.toASCII(text) === 'string', 'toASCII');
  });
});
