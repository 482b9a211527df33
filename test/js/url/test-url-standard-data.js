// URL against the URL Standard's own test data (as Debian ships it with the url crate's
// sources, unpacked by tools/install-deps --js-packages): every parse case with its expected
// parts or its failure, and every setter case. Without the data the test is skipped.
var common = require('../../common');
var fs = require('fs');
var path = require('path');

var root = process.env.KESH_JS_PACKAGES;
var registry = root && path.join(root, 'usr', 'share', 'cargo', 'registry');
var crate = registry && fs.existsSync(registry) &&
            fs.readdirSync(registry).filter(function(d) { return /^url-\d/.test(d); })[0];
if (!crate) {
  console.log('skipped: no URL test data under ' + (root || '(KESH_JS_PACKAGES unset)'));
  process.exit(77);
}
var dir = path.join(registry, crate, 'tests');
var parts = ['href', 'protocol', 'username', 'password', 'host', 'hostname', 'port',
             'pathname', 'search', 'hash'];

var failures = [];
function check(what, actual, expected) {
  if (actual !== expected)
    failures.push(what + ': expected ' + JSON.stringify(expected) + ', got ' + JSON.stringify(actual));
}

var cases = JSON.parse(fs.readFileSync(path.join(dir, 'urltestdata.json'), 'utf8'))
    .filter(function(c) { return typeof c === 'object'; });
cases.forEach(function(c) {
  var what = JSON.stringify(c.input) + (c.base ? ' against ' + JSON.stringify(c.base) : '');
  var url;
  try {
    url = c.base === null || c.base === undefined ? new URL(c.input) : new URL(c.input, c.base);
  } catch (e) {
    if (!c.failure) failures.push(what + ': threw ' + e.message);
    else if (e.code !== 'ERR_INVALID_URL' || !(e instanceof TypeError))
      failures.push(what + ': threw ' + e);
    return;
  }
  if (c.failure) {
    failures.push(what + ': parsed as ' + url.href + ' instead of failing');
    return;
  }
  parts.forEach(function(p) { check(what + ' ' + p, url[p], c[p]); });
  if ('origin' in c) check(what + ' origin', url.origin, c.origin);
  if ('searchParams' in c) check(what + ' searchParams', url.searchParams.toString(), c.searchParams);
});

var setters = JSON.parse(fs.readFileSync(path.join(dir, 'setters_tests.json'), 'utf8'));
var setterCount = 0;
Object.keys(setters).forEach(function(setter) {
  if (setter === 'comment') return;
  setters[setter].forEach(function(c) {
    setterCount++;
    var url = new URL(c.href);
    url[setter] = c.new_value;
    Object.keys(c.expected).forEach(function(p) {
      check(c.href + ' .' + setter + ' = ' + JSON.stringify(c.new_value) + ': ' + p,
            url[p], c.expected[p]);
    });
  });
});

common.ok(cases.length > 600 && setterCount > 150, cases.length + ' parse cases, ' + setterCount + ' setter cases');
if (failures.length) {
  console.log(failures.join('\n'));
  common.fail(failures.length + ' of the URL Standard\'s cases failed');
}
