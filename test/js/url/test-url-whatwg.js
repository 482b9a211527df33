// URL and URLSearchParams beyond the Standard's data: the globals, the errors of invalid
// input, search params that follow the URL, file URLs and paths, request options, and a
// request made with a URL object.
var common = require('../../common');
var url = require('url');
var http = require('http');

common.equal(URL, url.URL);
common.equal(URLSearchParams, url.URLSearchParams);

[
  ['not a url', undefined],
  ['http://exa mple.com', undefined],
  ['http://[::1', undefined],
  ['http://example.com:65536/', undefined],
  ['relative/path', 'mailto:someone'],
  ['/x', 'not base']
].forEach(function(c) {
  var e = common.throws(function() { new URL(c[0], c[1]); }, /^Invalid URL: /, TypeError);
  common.equal(e.code, 'ERR_INVALID_URL');
  common.equal(e.input, c[1] === 'not base' ? c[1] : c[0]);
});
common.equal(URL.canParse('http://a/'), true);
common.equal(URL.canParse('nope'), false);

// IDNA through Punycode, and back.
var idn = new URL('http://Bücher.Example/ä?ü#ö');
common.equal(idn.href, 'http://xn--bcher-kva.example/%C3%A4?%C3%BC#%C3%B6');
common.equal(url.domainToASCII('español.com'), 'xn--espaol-zwa.com');
common.equal(url.domainToUnicode('xn--espaol-zwa.com'), 'español.com');
common.equal(url.domainToASCII('xn--iñvalid.com'), '');

// What URLs take of IDNA: hyphens anywhere, ASCII symbols and their compatibility forms, the
// sharp s kept; joiners only where the script needs them, no leading mark, the right-to-left
// rules on every label of a name with a right-to-left one, no Punycode that decodes to ASCII.
[
  ['a_b.Example', 'a_b.example'],
  ['\uFF41\uFF3F\uFF42.com', 'a_b.com'],
  ['fa\u00DF.de', 'xn--fa-hia.de'],
  ['-b\u00FCcher-.de', 'xn---bcher--o2a.de'],
  ['ab--\u00FC.de', 'xn--ab---3ra.de'],
  ['\uFF58\uFF4E\uFF0D\uFF0D\uFF4C\uFF53\uFF18\uFF48.la', 'xn--ls8h.la'],
  ['\u0915\u094D\u200D\u0937.de', 'xn--11b2ezcw70k.de'],
  ['\u0628\u200C\u0628.com', 'xn--ngba799q.com'],
  ['\u05D01.com', 'xn--1-zhc.com'],
  ['\u0627\u0644\u0639\u0631\u0628\u064A\u0629.\u0645\u0635\u0631',
   'xn--mgbcd4a2b0d2b.xn--wgbh1c'],
  ['a\u200Db.de', ''],
  ['a\u200C.com', ''],
  ['\u0301a.de', ''],
  ['1.\u05D0', ''],
  ['\u05D0a.com', ''],
  ['a\uFFFDb.de', ''],
  ['a.xn--.b', ''],
  ['xn--abc-.de', '']
].forEach(function(c) {
  common.equal(url.domainToASCII(c[0]), c[1], c[0]);
  var host;
  try {
    host = new URL('http://' + c[0] + '/').hostname;
  } catch (e) {
    host = '';
  }
  common.equal(host, c[1], c[0] + ' in a URL');
});

// Plain ASCII hosts never load the IDNA code and its table.
var loaded = require('child_process').execFileSync(process.execPath, ['-e',
  'new URL("http://Example.COM/"); var before = process.moduleLoadList.indexOf(' +
  '"NativeModule _idna"); new URL("http://b\u00FCcher.de/"); console.log(before, ' +
  'process.moduleLoadList.indexOf("NativeModule _idna") > 0)']).toString();
common.equal(loaded, '-1 true\n');

// Search params and the query change each other.
var u = new URL('https://example.org/p?a=1&b=2&a=3');
var params = u.searchParams;
common.equal(params, u.searchParams);
common.deepEqual(params.getAll('a'), ['1', '3']);
params.append('c', 'x y&z');
common.equal(u.search, '?a=1&b=2&a=3&c=x+y%26z');
params.delete('a');
params.set('b', 'é');
common.equal(u.href, 'https://example.org/p?b=%C3%A9&c=x+y%26z');
u.search = '?q=1';
common.equal(params.get('q'), '1');
common.equal(params.size, 1);
params.delete('q');
common.equal(u.href, 'https://example.org/p');

var sorted = new URLSearchParams('z=1&a=2&z=0&b');
sorted.sort();
common.equal(sorted.toString(), 'a=2&b=&z=1&z=0');
common.deepEqual(Array.from(new URLSearchParams({ x: '1', y: 2 })), [['x', '1'], ['y', '2']]);
common.deepEqual(Array.from(new URLSearchParams([['k', 'v']]).keys()), ['k']);
common.equal(new URLSearchParams('?a=%zz&b=%41+').get('a'), '%zz');
common.equal(new URLSearchParams('b=%41+').get('b'), 'A ');
common.equal(new URLSearchParams('a=b').has('a', 'c'), false);
common.throws(function() { new URLSearchParams([['only one']]); }, /iterable \[name, value\]/, TypeError);
common.equal(require('util').inspect(new URLSearchParams('a=1')), "URLSearchParams { 'a' => '1' }");
common.equal(JSON.stringify({ u: new URL('http://a/b') }), '{"u":"http://a/b"}');

// File URLs and paths.
[
  ['/tmp/a b#c?d%e', 'file:///tmp/a%20b%23c%3Fd%25e'],
  ['/', 'file:///'],
  ['/dir/', 'file:///dir/'],
  ['/naïve', 'file:///na%C3%AFve']
].forEach(function(c) {
  common.equal(url.pathToFileURL(c[0]).href, c[1]);
  common.equal(url.fileURLToPath(c[1]), c[0]);
  common.equal(url.fileURLToPath(new URL(c[1])), c[0]);
});
common.equal(url.pathToFileURL('rel').href, 'file://' + process.cwd() + '/rel');
[
  ['http://x/y', 'ERR_INVALID_URL_SCHEME', /must be of scheme file/],
  ['file://host/y', 'ERR_INVALID_FILE_URL_HOST', /must be "localhost" or empty/],
  ['file:///a%2fb', 'ERR_INVALID_FILE_URL_PATH', /must not include encoded \//],
  [42, 'ERR_INVALID_ARG_TYPE', /of type string or an instance of URL/]
].forEach(function(c) {
  var e = common.throws(function() { url.fileURLToPath(c[0]); }, c[2], TypeError);
  common.equal(e.code, c[1]);
});
common.equal(url.fileURLToPath('file://localhost/etc'), '/etc');

common.deepEqual(url.urlToHttpOptions(new URL('http://us%20er:p%40ss@[::1]:8080/p?q=1#h')), {
  protocol: 'http:', hostname: '::1', hash: '#h', search: '?q=1', pathname: '/p',
  path: '/p?q=1', href: 'http://us%20er:p%40ss@[::1]:8080/p?q=1#h', port: 8080,
  auth: 'us er:p@ss'
});
common.equal(url.format(new URL('http://a/b?c')), 'http://a/b?c');
// The classic parser is unchanged.
common.equal(url.parse('http://a/b c').pathname, '/b%20c');

// http.get with a URL, and with a URL and options.
var server = http.createServer(function(req, res) {
  res.end(req.method + ' ' + req.url + ' ' + (req.headers['x-extra'] || ''));
});
server.listen(0, '127.0.0.1', common.mustCall(function() {
  var target = new URL('http://127.0.0.1:' + server.address().port + '/path?x=%20y');
  http.get(target, common.mustCall(function(res) {
    var body = '';
    res.setEncoding('utf8');
    res.on('data', function(d) { body += d; });
    res.on('end', common.mustCall(function() {
      common.equal(body, 'GET /path?x=%20y ');
      var req = http.request(target, { method: 'POST', headers: { 'x-extra': 'e' } },
                             common.mustCall(function(res2) {
        var body2 = '';
        res2.setEncoding('utf8');
        res2.on('data', function(d) { body2 += d; });
        res2.on('end', common.mustCall(function() {
          common.equal(body2, 'POST /path?x=%20y e');
          server.close();
        }));
      }));
      req.end();
    }));
  }));
}));
