var common = require('../../common');
var url = require('url');

var fields = ['protocol', 'slashes', 'auth', 'host', 'port', 'hostname', 'hash', 'search',
              'query', 'pathname', 'path', 'href'];

// Fields left out of an expectation must be null.
function check(actual, expected, label) {
  fields.forEach(function(f) {
    var want = expected.hasOwnProperty(f) ? expected[f] : null;
    common.deepEqual(actual[f], want, label + ': ' + f);
  });
}

common.deepEqual(Object.keys(new url.Url()), fields);

// [input, expected]
var cases = [
  ['http://user:pass@Host.COM:8080/p/a/t/h?query=string#hash', {
    protocol: 'http:', slashes: true, auth: 'user:pass', host: 'host.com:8080', port: '8080',
    hostname: 'host.com', hash: '#hash', search: '?query=string', query: 'query=string',
    pathname: '/p/a/t/h', path: '/p/a/t/h?query=string',
    href: 'http://user:pass@host.com:8080/p/a/t/h?query=string#hash' }],
  ['HTTP://www.example.com', {
    protocol: 'http:', slashes: true, host: 'www.example.com', hostname: 'www.example.com',
    pathname: '/', path: '/', href: 'http://www.example.com/' }],
  ['  http://www.example.com/  \n', {
    protocol: 'http:', slashes: true, host: 'www.example.com', hostname: 'www.example.com',
    pathname: '/', path: '/', href: 'http://www.example.com/' }],
  // The fast path for bare paths.
  ['/foo/bar?baz=1', {
    search: '?baz=1', query: 'baz=1', pathname: '/foo/bar', path: '/foo/bar?baz=1',
    href: '/foo/bar?baz=1' }],
  ['//not/a/host', { pathname: '//not/a/host', path: '//not/a/host', href: '//not/a/host' }],
  // Backslashes before the query are slashes; one in the query stays, escaped.
  ['http://a\\b\\c?d\\e', {
    protocol: 'http:', slashes: true, host: 'a', hostname: 'a', search: '?d%5Ce',
    query: 'd%5Ce', pathname: '/b/c', path: '/b/c?d%5Ce', href: 'http://a/b/c?d%5Ce' }],
  ['http://a\\b#c\\d', {
    protocol: 'http:', slashes: true, host: 'a', hostname: 'a', hash: '#c%5Cd',
    pathname: '/b', path: '/b', href: 'http://a/b#c%5Cd' }],
  ['http:\\\\evil.com\\x', {
    protocol: 'http:', slashes: true, host: 'evil.com', hostname: 'evil.com',
    pathname: '/x', path: '/x', href: 'http://evil.com/x' }],
  // Escaping of the unsafe characters after the host.
  ['http://x.com/a b\'c<d>"e`f{g}h|i^j', {
    protocol: 'http:', slashes: true, host: 'x.com', hostname: 'x.com',
    pathname: '/a%20b%27c%3Cd%3E%22e%60f%7Bg%7Dh%7Ci%5Ej',
    path: '/a%20b%27c%3Cd%3E%22e%60f%7Bg%7Dh%7Ci%5Ej',
    href: 'http://x.com/a%20b%27c%3Cd%3E%22e%60f%7Bg%7Dh%7Ci%5Ej' }],
  ['http://x.com/a\tb\r\nc', {
    protocol: 'http:', slashes: true, host: 'x.com', hostname: 'x.com',
    pathname: '/a%09b%0D%0Ac', path: '/a%09b%0D%0Ac', href: 'http://x.com/a%09b%0D%0Ac' }],
  // Credentials: the last '@' before the first of / ? # counts; they are decoded.
  ['http://a@b@c/d@e', {
    protocol: 'http:', slashes: true, auth: 'a@b', host: 'c', hostname: 'c',
    pathname: '/d@e', path: '/d@e', href: 'http://a%40b@c/d@e' }],
  ['http://a@b?@c', {
    protocol: 'http:', slashes: true, auth: 'a', host: 'b', hostname: 'b', search: '?@c',
    query: '@c', pathname: '/', path: '/?@c', href: 'http://a@b/?@c' }],
  ['http://us%20er:p%3Ass@host/', {
    protocol: 'http:', slashes: true, auth: 'us er:p:ss', host: 'host', hostname: 'host',
    pathname: '/', path: '/', href: 'http://us%20er:p%3Ass@host/' }],
  ['http://%zz:p%20w@host/', {
    protocol: 'http:', slashes: true, auth: '%zz:p w', host: 'host', hostname: 'host',
    pathname: '/', path: '/', href: 'http://%25zz:p%20w@host/' }],
  // Without a hash the fast path takes it; with one, user@server is a host.
  ['//user@host/x', { pathname: '//user@host/x', path: '//user@host/x', href: '//user@host/x' }],
  ['//user@host/x#h', {
    slashes: true, auth: 'user', host: 'host', hostname: 'host', hash: '#h', pathname: '/x',
    path: '/x', href: '//user@host/x#h' }],
  ['//host/x#h', { hash: '#h', pathname: '//host/x', path: '//host/x', href: '//host/x#h' }],
  // Ports.
  ['http://host:/x', {
    protocol: 'http:', slashes: true, host: 'host', hostname: 'host', pathname: '/x',
    path: '/x', href: 'http://host/x' }],
  ['http://host:65536', {
    protocol: 'http:', slashes: true, host: 'host:65536', port: '65536', hostname: 'host',
    pathname: '/', path: '/', href: 'http://host:65536/' }],
  // IPv6 hosts keep their brackets in host only.
  ['http://[::1]:8000/x', {
    protocol: 'http:', slashes: true, host: '[::1]:8000', port: '8000', hostname: '::1',
    pathname: '/x', path: '/x', href: 'http://[::1]:8000/x' }],
  ['http://[FE80::1]', {
    protocol: 'http:', slashes: true, host: '[fe80::1]', hostname: 'fe80::1',
    pathname: '/', path: '/', href: 'http://[fe80::1]/' }],
  ['http://[::1]?q', {
    protocol: 'http:', slashes: true, host: '[::1]', hostname: '::1', search: '?q',
    query: 'q', pathname: '/', path: '/?q', href: 'http://[::1]/?q' }],
  // An invalid label ends the host; the rest joins the path.
  ['http://www.ex!ample.com/x', {
    protocol: 'http:', slashes: true, host: 'www.ex', hostname: 'www.ex',
    pathname: '/!ample.com/x', path: '/!ample.com/x', href: 'http://www.ex/!ample.com/x' }],
  ['http://a.b(c).d/e', {
    protocol: 'http:', slashes: true, host: 'a.b', hostname: 'a.b',
    pathname: '/(c).d/e', path: '/(c).d/e', href: 'http://a.b/(c).d/e' }],
  // Non-ASCII host names become their ASCII form.
  ['http://ma\u00F1ana.com/', {
    protocol: 'http:', slashes: true, host: 'xn--maana-pta.com', hostname: 'xn--maana-pta.com',
    pathname: '/', path: '/', href: 'http://xn--maana-pta.com/' }],
  ['http://B\u00FCcher.DE:8/', {
    protocol: 'http:', slashes: true, host: 'xn--bcher-kva.de:8', port: '8',
    hostname: 'xn--bcher-kva.de', pathname: '/', path: '/', href: 'http://xn--bcher-kva.de:8/' }],
  // Schemes without slashes and without hosts.
  ['mailto:local@domain.com', {
    protocol: 'mailto:', auth: 'local', host: 'domain.com', hostname: 'domain.com',
    href: 'mailto:local@domain.com' }],
  ['javascript:alert("hi there")', {
    protocol: 'javascript:', pathname: 'alert("hi there")', path: 'alert("hi there")',
    href: 'javascript:alert("hi there")' }],
  ['JavaScript:void(0)', {
    protocol: 'javascript:', pathname: 'void(0)', path: 'void(0)', href: 'javascript:void(0)' }],
  ['javascript://x/y', {
    protocol: 'javascript:', pathname: '//x/y', path: '//x/y', href: 'javascript://x/y' }],
  ['xmpp:isaacs@example.com', {
    protocol: 'xmpp:', auth: 'isaacs', host: 'example.com', hostname: 'example.com',
    href: 'xmpp:isaacs@example.com' }],
  ['file:///etc/passwd', {
    protocol: 'file:', slashes: true, host: '', hostname: '', pathname: '/etc/passwd',
    path: '/etc/passwd', href: 'file:///etc/passwd' }],
  ['http:/x', {
    protocol: 'http:', pathname: '/x', path: '/x', href: 'http:/x' }],
  // Relative references.
  ['a/b?c#d', {
    hash: '#d', search: '?c', query: 'c', pathname: 'a/b', path: 'a/b?c', href: 'a/b?c#d' }],
  ['?x=1', { search: '?x=1', query: 'x=1', path: '?x=1', href: '?x=1' }],
  ['#only', { hash: '#only', href: '#only' }],
  ['', { href: '' }],
  ['http://x.com/p?a#h?i', {
    protocol: 'http:', slashes: true, host: 'x.com', hostname: 'x.com', hash: '#h?i',
    search: '?a', query: 'a', pathname: '/p', path: '/p?a', href: 'http://x.com/p?a#h?i' }]
];

cases.forEach(function(c) {
  check(url.parse(c[0]), c[1], JSON.stringify(c[0]));
});

// Host name length: 255 characters pass, longer ones leave an empty host name.
var label = new Array(64).join('a');  // 63
var name255 = [label, label, label, label.slice(0, 63 - 4)].join('.');
common.equal(name255.length, 251);
name255 += '.com';
common.equal(url.parse('http://' + name255 + '/').hostname, name255);
var parsed = url.parse('http://' + name255 + 'x/');
common.equal(parsed.hostname, '');
common.equal(parsed.host, '');
common.equal(parsed.pathname, '/');
// A 64-character label is not a label.
common.equal(url.parse('http://' + label + 'b.com/').hostname, label);

// parseQueryString.
check(url.parse('http://x.com/p?a=1&a=2&b', true), {
  protocol: 'http:', slashes: true, host: 'x.com', hostname: 'x.com', search: '?a=1&a=2&b',
  query: { a: ['1', '2'], b: '' }, pathname: '/p', path: '/p?a=1&a=2&b',
  href: 'http://x.com/p?a=1&a=2&b' }, 'query object');
check(url.parse('http://x.com/p', true), {
  protocol: 'http:', slashes: true, host: 'x.com', hostname: 'x.com', search: '',
  query: {}, pathname: '/p', path: '/p', href: 'http://x.com/p' }, 'no query');
check(url.parse('/p', true), { search: '', query: {}, pathname: '/p', path: '/p', href: '/p' },
      'no query, fast path');
check(url.parse('/p?x=%20y', true), { search: '?x=%20y', query: { x: ' y' }, pathname: '/p',
                                      path: '/p?x=%20y', href: '/p?x=%20y' }, 'fast path query');

// slashesDenoteHost.
check(url.parse('//host/path', false, true), {
  slashes: true, host: 'host', hostname: 'host', pathname: '/path', path: '/path',
  href: '//host/path' }, 'slashes denote host');

// A Url passes through; anything but a string is refused.
var u = url.parse('http://x/');
common.equal(url.parse(u), u);
[undefined, null, 5, {}, true].forEach(function(bad) {
  common.throws(function() { url.parse(bad); },
                "Parameter 'url' must be a string, not " + typeof bad, TypeError);
});
