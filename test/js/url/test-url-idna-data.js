// Hosts against Unicode's own IDNA test cases (IdnaTestV2.txt of the idna crate's sources, as
// Debian ships them, unpacked by tools/install-deps --js-packages): the non-transitional ASCII
// form of each case, or its failure, through url.domainToASCII and the URL parser's host.
// URLs take hyphens anywhere, any label length and the ASCII symbols, so the errors of those
// checks are dropped; cases that hold an ASCII symbol (or its compatibility form) are only
// valid without the symbol rules, which the file does not test, so only their other errors
// are checked.
// Without the data the test is skipped.
var common = require('../../common');
var fs = require('fs');
var path = require('path');
var punycode = require('punycode');
var url = require('url');

var root = process.env.KESH_JS_PACKAGES;
var registry = root && path.join(root, 'usr', 'share', 'cargo', 'registry');
var crate = registry && fs.existsSync(registry) &&
            fs.readdirSync(registry).filter(function(d) { return /^idna-\d/.test(d); })[0];
if (!crate) {
  console.log('skipped: no IDNA test data under ' + (root || '(KESH_JS_PACKAGES unset)'));
  process.exit(77);
}
var dir = path.join(registry, crate);

// Code points whose status depends on the ASCII symbol rules.
var symbolRules = new Set();
fs.readFileSync(path.join(dir, 'src', 'IdnaMappingTable.txt'), 'utf8').split('\n').forEach(
    function(line) {
      var m = /^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*disallowed_STD3_/.exec(line);
      if (!m) return;
      for (var c = parseInt(m[1], 16); c <= parseInt(m[2] || m[1], 16); c++) symbolRules.add(c);
    });

function unescape(s) {
  return s.replace(/\\u([0-9A-Fa-f]{4})|\\x\{([0-9A-Fa-f]+)\}/g, function(m, u, x) {
    return String.fromCodePoint(parseInt(u || x, 16));
  });
}

// The code points of the name and of its Punycode labels, decoded.
function allCodePoints(name) {
  var cps = Array.from(name, function(ch) { return ch.codePointAt(0); });
  name.split(/[.\u3002\uFF0E\uFF61]/).forEach(function(label) {
    if (!/^xn--/i.test(label)) return;
    try {
      Array.from(punycode.decode(label.slice(4).toLowerCase())).forEach(function(ch) {
        cps.push(ch.codePointAt(0));
      });
    } catch (e) {}
  });
  return cps;
}

// Hyphen placement, DNS lengths and the empty-label form of the latter.
var DROPPED = { V2: true, V3: true, A4_1: true, A4_2: true, X4_2: true };

function errors(status) {
  return status.replace(/[\[\]\s]/g, '').split(',').filter(function(code) {
    return code !== '' && !DROPPED[code];
  });
}

// Hosts the URL parser takes apart before they reach the domain code, or reads as IPv4.
var NOT_A_BARE_HOST = /[\x00-\x20\/?#\\@:%\[\]]/;
var ENDS_IN_A_NUMBER = /(?:^|\.)(?:[0-9]+|0x[0-9a-f]*)\.?$/i;

// Marked disallowed though the mapping table of the same version holds every code point of
// them as valid; the file's own other checks of them fail on the empty label first.
var DATA_ERRATA = new Set(['\u3A1B\u{18C4E}.\u3002\u0037\u0D01', 'xn--mbm8237g..xn--7-7hf']);

var failures = [];
var counts = { valid: 0, invalid: 0, urls: 0, symbolRules: 0, ipv4: 0 };

fs.readFileSync(path.join(dir, 'tests', 'IdnaTestV2.txt'), 'utf8').split('\n').forEach(
    function(line) {
      line = line.replace(/#.*/, '');
      if (line.trim() === '') return;
      var f = line.split(';').map(function(field) { return unescape(field.trim()); });
      var source = f[0];
      var toUnicode = f[1] || source;
      var toAsciiN = f[3] || toUnicode;
      var status = f[4] || f[2];
      var codes = errors(status);
      if (allCodePoints(source).some(function(c) { return symbolRules.has(c); })) {
        // Without the symbol rules only the other errors are sure to stay.
        codes = codes.filter(function(code) { return code !== 'P1' && code !== 'V6'; });
        if (codes.length === 0) {
          counts.symbolRules++;
          return;
        }
      }
      var valid = codes.length === 0 || DATA_ERRATA.has(source);
      var expected = valid ? toAsciiN : '';
      if (valid && ENDS_IN_A_NUMBER.test(expected)) {
        counts.ipv4++;
        return;
      }
      counts[valid ? 'valid' : 'invalid']++;
      var what = JSON.stringify(source) + ' ' + (valid ? '' : status);
      var ascii = url.domainToASCII(source);
      if (ascii !== expected)
        failures.push(what + ': expected ' + JSON.stringify(expected) + ', got ' + JSON.stringify(ascii));
      if (valid && expected !== '' && url.domainToUnicode(source) !== toUnicode)
        failures.push(what + ': Unicode form ' + JSON.stringify(url.domainToUnicode(source)));
      if (NOT_A_BARE_HOST.test(source)) return;
      counts.urls++;
      var hostname;
      try {
        hostname = new URL('http://' + source + '/').hostname;
      } catch (e) {
        hostname = e.code === 'ERR_INVALID_URL' ? '' : String(e);
      }
      if (hostname !== expected)
        failures.push(what + ' in a URL: expected ' + JSON.stringify(expected) + ', got ' +
                      JSON.stringify(hostname));
    });

console.log('IDNA cases: ' + counts.valid + ' valid, ' + counts.invalid + ' failing (' +
            counts.urls + ' also in a URL); not compared: ' + counts.symbolRules +
            ' with ASCII symbols, ' + counts.ipv4 + ' ending in a number; ' + failures.length +
            ' wrong');
if (failures.length) common.fail(failures.slice(0, 30).join('\n'));
common.ok(counts.valid > 500 && counts.invalid > 4000, 'too few cases read');
