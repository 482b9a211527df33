// axios, whose main file is an ES module and whose "exports" map leads to its CommonJS build,
// against a local server: JSON both ways, query parameters, headers, a redirect, gzip, a
// status that rejects with the response, a timeout, and URLSearchParams bodies.
var common = require('../../common');
require('./packages');
var axios = require('axios');
var http = require('http');
var zlib = require('zlib');

// The CommonJS build for servers, not the browser's.
var resolved = require.resolve('axios');
common.ok(/\/dist\/[^/]+\/axios\.cjs$/.test(resolved) && !/\/dist\/browser\//.test(resolved), resolved);

var server = http.createServer(function(req, res) {
  var body = '';
  req.setEncoding('utf8');
  req.on('data', function(d) { body += d; });
  req.on('end', function() {
    var url = new URL(req.url, 'http://localhost');
    if (url.pathname === '/json') {
      res.setHeader('Content-Type', 'application/json');
      res.end(JSON.stringify({ method: req.method, query: url.search, body: body,
                               type: req.headers['content-type'] || null,
                               custom: req.headers['x-custom'] || null }));
    } else if (url.pathname === '/moved') {
      res.writeHead(302, { Location: '/json?from=moved' });
      res.end();
    } else if (url.pathname === '/gzip') {
      res.writeHead(200, { 'Content-Encoding': 'gzip', 'Content-Type': 'text/plain' });
      res.end(zlib.gzipSync('packed text'));
    } else if (url.pathname === '/slow') {
      setTimeout(function() { res.end('late'); }, 500);
    } else {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('nothing here');
    }
  });
});

server.listen(0, '127.0.0.1', common.mustCall(function() {
  var client = axios.create({ baseURL: 'http://127.0.0.1:' + server.address().port });
  client.get('/json', { params: { q: 'a b', n: 2 }, headers: { 'X-Custom': 'yes' } })
    .then(function(r) {
      common.equal(r.status, 200);
      common.deepEqual(r.data, { method: 'GET', query: '?q=a+b&n=2', body: '', type: null,
                                 custom: 'yes' });
      return client.post('/json', { hello: 'world' });
    }).then(function(r) {
      common.equal(r.data.body, '{"hello":"world"}');
      common.ok(/^application\/json/.test(r.data.type), r.data.type);
      return client.post('/json', new URLSearchParams({ a: '1', b: 'x y' }));
    }).then(function(r) {
      common.equal(r.data.body, 'a=1&b=x+y');
      common.ok(/^application\/x-www-form-urlencoded/.test(r.data.type), r.data.type);
      return client.get('/moved');
    }).then(function(r) {
      common.equal(r.data.query, '?from=moved');
      return client.get('/gzip');
    }).then(function(r) {
      common.equal(r.data, 'packed text');
      return client.get('/missing').then(function() {
        throw new Error('a 404 resolved');
      }, function(err) {
        common.equal(err.response.status, 404);
        common.equal(err.response.data, 'nothing here');
        common.ok(axios.isAxiosError(err));
      });
    }).then(function() {
      return client.get('/slow', { timeout: 50 }).then(function() {
        throw new Error('the timeout did not fire');
      }, function(err) {
        common.equal(err.code, 'ECONNABORTED');
      });
    }).then(common.mustCall(function() {
      server.close();
    }), function(e) {
      server.close();
      throw e;
    });
}));
