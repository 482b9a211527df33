var common = require('../../common');
var url = require('url');

// format of objects: [object, href]
var formatCases = [
  [{ protocol: 'http', host: 'x.com', pathname: 'a' }, 'http://x.com/a'],
  [{ protocol: 'http:', hostname: 'x.com', port: 81, pathname: '/a' }, 'http://x.com:81/a'],
  [{ protocol: 'http:', host: 'x.com:1', hostname: 'ignored', port: 2 }, 'http://x.com:1'],
  [{ protocol: 'http:', hostname: '::1', port: '80' }, 'http://[::1]:80'],
  [{ protocol: 'http:', hostname: 'x', auth: 'a b:c:d@' }, 'http://a%20b:c%3Ad%40@x'],
  [{ protocol: 'mailto', auth: 'u', hostname: 'x.com' }, 'mailto:u@x.com'],
  [{ protocol: 'mailto:', slashes: true, host: 'x' }, 'mailto://x'],
  [{ hostname: 'x.com', pathname: 'p' }, '//x.com/p'],
  [{ protocol: 'file:', pathname: '/etc' }, 'file:/etc'],
  [{ protocol: 'file:', slashes: true, pathname: '/etc' }, 'file:///etc'],
  [{ pathname: '/a?b#c', search: 'q#r', hash: 'h' }, '/a%3Fb%23c?q%23r#h'],
  [{ pathname: '/', query: { a: [1, 2], b: 'x y' } }, '/?a=1&a=2&b=x%20y'],
  [{ pathname: '/', query: { a: 1 }, search: '?given' }, '/?given'],
  [{ pathname: '/', query: {} }, '/'],
  [{ pathname: '/', query: 'ignored=1' }, '/'],
  [{}, '']
];
formatCases.forEach(function(c, i) {
  common.equal(url.format(c[0]), c[1], 'format case ' + i);
});
// A string is parsed first, which cleans it up.
common.equal(url.format('HTTP://X.COM/a b'), 'http://x.com/a%20b');
// A Url formats itself.
var u = url.parse('http://x.com/p?q=1#h');
u.hash = null;
u.search = '?r=2';
common.equal(url.format(u), 'http://x.com/p?r=2');

// Parsed URLs format back to their href.
['http://user:pass@host.com:8080/p/a/t/h?query=string#hash', 'mailto:a@b.c',
 'javascript:alert(1)', '//x/y', '/p?q', 'file:///tmp/x', 'http://[::1]:3/'].forEach(function(s) {
  common.equal(url.format(url.parse(s)), s);
});

// resolve: [base, reference, result]
var resolveCases = [
  ['/one/two/three', 'four', '/one/two/four'],
  ['http://example.com/', '/one', 'http://example.com/one'],
  ['http://example.com/a/b', '/one', 'http://example.com/one'],
  ['http://example.com/one/two', '../', 'http://example.com/'],
  ['http://example.com/one/two/three', '../four', 'http://example.com/one/four'],
  ['http://example.com/one/two/', './', 'http://example.com/one/two/'],
  ['http://example.com/a/b', '.', 'http://example.com/a/'],
  ['http://example.com/a/b', '..', 'http://example.com/'],
  ['http://example.com/a/b', '../../../../x', 'http://example.com/x'],
  ['a/b/c', '../../..', '..'],
  ['a/b', '../../x', '../x'],
  ['http://example.com/a', '?q=1', 'http://example.com/a?q=1'],
  ['http://example.com/a?q=1', '#h', 'http://example.com/a?q=1#h'],
  ['http://example.com/a#h', '', 'http://example.com/a'],
  ['http://example.com/b', '//other.com/x', 'http://other.com/x'],
  ['http://example.com/b', '//other.com', 'http://other.com/'],
  ['http://example.com/b', 'https://secure.com', 'https://secure.com/'],
  ['http://example.com/b', 'https:x/y', 'https://x/y'],
  ['http://example.com/b', 'mailto:a@b.com', 'mailto:a@b.com'],
  ['http://example.com/b', 'HTTP://OTHER.com/c', 'http://other.com/c'],
  ['http://u:p@example.com/a', 'b', 'http://u:p@example.com/b'],
  ['mailto:local1@domain1', 'local2@domain2', 'mailto:local2@domain2'],
  ['mailto:local@domain', '?subject=hi', 'mailto:local@domain?subject=hi'],
  ['file:///a/b', 'c', 'file:///a/c'],
  ['http://example.com', 'x', 'http://example.com/x'],
  ['/foo/bar/baz', '/../etc/passwd', '/etc/passwd'],
  ['http://a/b/c/d;p?q', 'g;x?y#s', 'http://a/b/c/g;x?y#s'],
  ['http://a/b/c/d;p?q', 'g/', 'http://a/b/c/g/'],
  ['http://a/b/c/d;p?q', '../g', 'http://a/b/g'],
  ['http://a/b/c/d;p?q', '../..', 'http://a/'],
  ['http://a/b/c/d;p?q', '../../g', 'http://a/g'],
  ['http://a/b/c/d;p?q', 'g?y/./x', 'http://a/b/c/g?y/./x'],
  ['http://a/b/c/d;p?q', './g/.', 'http://a/b/c/g/']
];
resolveCases.forEach(function(c, i) {
  common.equal(url.resolve(c[0], c[1]), c[2], 'resolve case ' + i);
});

// resolveObject: a falsy base gives the reference back; the reference is left alone.
var ref = url.parse('mailto:x@y', false, true);
common.equal(url.resolveObject('', ref), ref);
var other = url.parse('https:p/q', false, true);
var before = [JSON.stringify(ref), JSON.stringify(other)];
common.equal(url.resolveObject('mailto:a@b', ref).href, 'mailto:x@y');
common.equal(url.resolveObject('http://h/x', other).href, 'https://p/q');
common.deepEqual([JSON.stringify(ref), JSON.stringify(other)], before);
var resolved = url.resolveObject('http://h.com/a/b?q', '../c?r#s');
common.ok(resolved instanceof url.Url);
common.equal(resolved.href, 'http://h.com/c?r#s');
common.equal(resolved.path, '/c?r');
common.equal(resolved.search, '?r');
// A base that is a Url object resolves through its method.
common.equal(url.parse('http://h.com/a/b').resolve('c'), 'http://h.com/a/c');
