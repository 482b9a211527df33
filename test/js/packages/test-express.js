// express with body-parser serving requests on loopback: routing with parameters and query
// strings, JSON, URL-encoded and text bodies, middleware order, errors through the error
// handler, a 404, and a refused oversize body.
var common = require('../../common');
require('./packages');
var express = require('express');
var bodyParser = require('body-parser');
var http = require('http');

var app = express();
var seen = [];
app.use(function(req, res, next) {
  seen.push(req.method + ' ' + req.path);
  next();
});
app.use(bodyParser.json({ limit: '1kb' }));
app.use(bodyParser.urlencoded({ extended: false }));
app.use(bodyParser.text());

app.get('/users/:id', function(req, res) {
  res.set('X-Served-By', 'test');
  res.json({ id: req.params.id, sort: req.query.sort });
});
app.post('/echo', function(req, res) {
  res.status(201).json({ body: req.body, type: req.get('content-type') });
});
app.get('/fail', function(req, res, next) {
  next(new Error('broken handler'));
});
app.use(function(err, req, res, next) {
  res.status(err.status || 500).send('caught: ' + err.message);
});

function request(options, body) {
  return new Promise(function(resolve, reject) {
    options.host = '127.0.0.1';
    options.port = server.address().port;
    var req = http.request(options, function(res) {
      var data = '';
      res.setEncoding('utf8');
      res.on('data', function(d) { data += d; });
      res.on('end', function() { resolve({ status: res.statusCode, headers: res.headers, body: data }); });
    });
    req.on('error', reject);
    req.end(body);
  });
}

function post(type, body) {
  return request({ method: 'POST', path: '/echo',
                   headers: { 'Content-Type': type, 'Content-Length': Buffer.byteLength(body) } },
                 body);
}

var server = app.listen(0, '127.0.0.1', common.mustCall(function() {
  (async function() {
    var r = await request({ method: 'GET', path: '/users/42?sort=desc' });
    common.equal(r.status, 200);
    common.equal(r.headers['x-served-by'], 'test');
    common.ok(/^application\/json/.test(r.headers['content-type']), r.headers['content-type']);
    common.deepEqual(JSON.parse(r.body), { id: '42', sort: 'desc' });

    r = await post('application/json', JSON.stringify({ list: [1, 'two', { three: 3 }] }));
    common.equal(r.status, 201);
    common.deepEqual(JSON.parse(r.body).body, { list: [1, 'two', { three: 3 }] });

    r = await post('application/x-www-form-urlencoded', 'name=J%C3%BCrgen&tags=a&tags=b');
    common.deepEqual(JSON.parse(r.body).body, { name: 'J\u00fcrgen', tags: ['a', 'b'] });

    r = await post('text/plain; charset=utf-8', 'just text \u20ac');
    common.equal(JSON.parse(r.body).body, 'just text \u20ac');

    r = await post('application/json', '{"broken":');
    common.equal(r.status, 400);
    common.ok(/^caught: /.test(r.body), r.body);

    r = await post('application/json', JSON.stringify({ big: new Array(2000).join('x') }));
    common.equal(r.status, 413);
    common.equal(r.body, 'caught: request entity too large');

    r = await request({ method: 'GET', path: '/fail' });
    common.equal(r.status, 500);
    common.equal(r.body, 'caught: broken handler');

    r = await request({ method: 'GET', path: '/nowhere' });
    common.equal(r.status, 404);
    common.ok(/Cannot GET \/nowhere/.test(r.body), r.body);

    common.deepEqual(seen.slice(0, 3), ['GET /users/42', 'POST /echo', 'POST /echo']);
    common.equal(seen.length, 8);
  })().then(common.mustCall(function() { server.close(); }),
            function(err) { process.nextTick(function() { throw err; }); });
}));
