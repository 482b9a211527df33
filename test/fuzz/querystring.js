// querystring.parse, stringify and the unescapers on any text, with the separators and the
// key limit the input chooses.
'use strict';
var fuzz = require('./driver');
var check = fuzz.check;
var qs = require('querystring');

var separators = ['&', ';', '&&', '=', ''];

fuzz(function(data) {
  if (data.length === 0) return;
  var text = data.slice(1).toString(data[0] & 1 ? 'utf8' : 'binary');
  var sep = separators[(data[0] >> 1) % separators.length];
  var maxKeys = data[0] >> 4;
  var parsed = qs.parse(text, sep, '=', { maxKeys: maxKeys });
  var keys = Object.keys(parsed);
  check(maxKeys === 0 || keys.length <= maxKeys, keys.length + ' keys for ' + maxKeys);
  keys.forEach(function(k) {
    var v = parsed[k];
    check(typeof v === 'string' || Array.isArray(v), 'value of ' + k);
  });
  check(typeof qs.stringify(parsed, sep) === 'string', 'stringify');
  check(typeof qs.unescape(text) === 'string', 'unescape');
  check(Buffer.isBuffer(qs.unescapeBuffer(text, true)), 'unescapeBuffer');
});
