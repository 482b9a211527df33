// express with serve-static and morgan on loopback: files with their types, conditional and
// ranged requests, an index, a fall-through to the next handler for a missing file, and
// morgan's log lines for each request; both libraries reach their deprecation helper, which
// reads call sites.
var common = require('../../common');
require('./packages');
var express = require('express');
var serveStatic = require('serve-static');
var morgan = require('morgan');
var http = require('http');
var fs = require('fs');
var path = require('path');

var root = path.join(common.tmpDir, 'static');
fs.mkdirSync(root, { recursive: true });
fs.writeFileSync(path.join(root, 'index.html'), '<h1>home</h1>');
fs.writeFileSync(path.join(root, 'data.json'), '{"a":1}');
fs.writeFileSync(path.join(root, 'big.txt'), 'abcdefghijklmnopqrstuvwxyz');
process.on('exit', function() { fs.rmSync(common.tmpDir, { recursive: true, force: true }); });

var logged = [];
var app = express();
app.use(morgan(':method :url :status :res[content-length]', {
  stream: { write: function(line) { logged.push(line.trim()); } }
}));
app.use('/static', serveStatic(root, { maxAge: '1h' }));
app.use('/static', function(req, res) { res.status(404).send('no file ' + req.path); });

function get(pathname, headers) {
  return new Promise(function(resolve, reject) {
    http.get({ host: '127.0.0.1', port: server.address().port, path: pathname,
               headers: headers || {} }, function(res) {
      var body = '';
      res.setEncoding('utf8');
      res.on('data', function(d) { body += d; });
      res.on('end', function() { resolve({ status: res.statusCode, headers: res.headers, body: body }); });
    }).on('error', reject);
  });
}

var server = app.listen(0, '127.0.0.1', common.mustCall(function() {
  var etag;
  get('/static/data.json').then(function(r) {
    common.equal(r.status, 200);
    common.equal(r.body, '{"a":1}');
    common.ok(/^application\/json/.test(r.headers['content-type']), r.headers['content-type']);
    common.equal(r.headers['cache-control'], 'public, max-age=3600');
    etag = r.headers.etag;
    common.ok(etag, 'an etag');
    return get('/static/data.json', { 'If-None-Match': etag });
  }).then(function(r) {
    common.equal(r.status, 304);
    common.equal(r.body, '');
    return get('/static/big.txt', { Range: 'bytes=2-5' });
  }).then(function(r) {
    common.equal(r.status, 206);
    common.equal(r.body, 'cdef');
    common.equal(r.headers['content-range'], 'bytes 2-5/26');
    return get('/static/');
  }).then(function(r) {
    common.equal(r.status, 200);
    common.equal(r.body, '<h1>home</h1>');
    common.ok(/^text\/html/.test(r.headers['content-type']));
    return get('/static/missing.txt');
  }).then(function(r) {
    common.equal(r.status, 404);
    common.equal(r.body, 'no file /missing.txt');
    return get('/static/../../etc/passwd');
  }).then(function(r) {
    common.ok(r.status === 404 || r.status === 403, 'no way out of the folder: ' + r.status);
    server.close();
    common.deepEqual(logged.slice(0, 5), [
      'GET /static/data.json 200 7', 'GET /static/data.json 304 -', 'GET /static/big.txt 206 4',
      'GET /static/ 200 13', 'GET /static/missing.txt 404 20'
    ]);
  }).catch(function(e) {
    server.close();
    throw e;
  });
}));

// morgan's deprecated default format goes through depd, which names the caller's file.
var warned = '';
var write = process.stderr.write;
process.stderr.write = function(s) { warned += s; return true; };
morgan();
process.stderr.write = write;
common.ok(/morgan deprecated default format: use combined format .*test-express-static-morgan\.js:\d+:\d+/.test(warned),
          warned);
