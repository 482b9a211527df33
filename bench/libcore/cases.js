// Library hot paths, as operations per second. Runs under kesh, and under the bare engine
// with the same library sources bundled in (bench-libcore.sh), printing "name<TAB>ops/s".
var clock = typeof now === 'function' ? now : function() {
  var t = process.hrtime();
  return t[0] * 1e3 + t[1] / 1e6;
};
var report = typeof print === 'function' ? print : console.log;

var util = require('util');
var EventEmitter = require('events');
var url = require('url');
var querystring = require('querystring');

var sink;

// Runs fn in batches for about `ms` milliseconds after one warm-up batch.
function measure(name, fn) {
  var batch = 1000;
  var i;
  for (i = 0; i < batch; i++) sink = fn();
  var count = 0;
  var start = clock();
  var elapsed = 0;
  while (elapsed < 400) {
    for (i = 0; i < batch; i++) sink = fn();
    count += batch;
    elapsed = clock() - start;
  }
  report(name + '\t' + Math.round(count / elapsed * 1000));
}

var request = { method: 'GET', path: '/api/items/42', status: 200, ms: 12.5 };
measure('util.format log line', function() {
  return util.format('%s - [%s] "%s %s" %d %dms %j', '127.0.0.1', 'Tue, 04 Mar 2014',
                     request.method, request.path, request.status, request.ms, request);
});

var nested = {
  id: 42, name: 'widget', price: 9.99, tags: ['a', 'b', 'c'], active: true,
  owner: { id: 7, name: 'someone', roles: ['admin', 'user'], address: { city: 'X', zip: '1' } },
  created: 'Tue, 04 Mar 2014 10:00:00 GMT'
};
measure('util.inspect nested object', function() {
  return util.inspect(nested);
});

var one = new EventEmitter();
var three = new EventEmitter();
var hits = 0;
function listener(a, b) { hits += a + b; }
one.on('data', listener);
three.on('data', listener);
three.on('data', listener);
three.on('data', listener);
measure('EventEmitter.emit, 1 listener', function() {
  return one.emit('data', 1, 2);
});
measure('EventEmitter.emit, 3 listeners', function() {
  return three.emit('data', 1, 2);
});

measure('url.parse', function() {
  return url.parse('http://user:pass@www.example.com:8080/path/to/page.html?q=search&lang=en#top');
});

measure('querystring.parse', function() {
  return querystring.parse('q=search+terms&lang=en&page=2&tag=a&tag=b&email=me%40example.com');
});

if (hits === 0 || !sink) throw new Error('nothing ran');
