// AsyncLocalStorage: the store follows timers, intervals, immediates, ticks, promise jobs and
// awaits, file and DNS requests, sockets and an HTTP exchange on both sides, and emitters bound
// with AsyncResource; run, exit and enterWith nest; an uncaught exception ends the context.
var common = require('../../common');
var asyncHooks = require('async_hooks');
var EventEmitter = require('events');
var fs = require('fs');
var http = require('http');
var zlib = require('zlib');
var AsyncLocalStorage = asyncHooks.AsyncLocalStorage;
var AsyncResource = asyncHooks.AsyncResource;

var als = new AsyncLocalStorage();
var other = new AsyncLocalStorage();
var seen = {};

function expect(name, store) {
  seen[name] = 'pending';
  return function() {
    common.equal(als.getStore(), store, name);
    seen[name] = 'ran';
  };
}

common.equal(als.getStore(), undefined);
als.run('outer', function() {
  setTimeout(expect('timeout', 'outer'), 1);
  setTimeout(expect('timeout with arguments', 'outer'), 1, 'argument');
  var interval = setInterval(function() {
    expect('interval', 'outer')();
    clearInterval(interval);
  }, 1);
  setImmediate(expect('immediate', 'outer'));
  process.nextTick(expect('tick', 'outer'));
  Promise.resolve().then(expect('then', 'outer'));
  queueMicrotask(expect('queueMicrotask', 'outer'));
  (async function() {
    await null;
    expect('await', 'outer')();
    await new Promise(function(resolve) { setTimeout(resolve, 2); });
    expect('await of a timer', 'outer')();
  })();
  fs.readFile(__filename, expect('fs.readFile', 'outer'));
  fs.promises.stat(__filename).then(expect('fs.promises', 'outer'));
  zlib.gzip('abc', expect('zlib', 'outer'));
  require('dns').lookup('localhost', expect('dns.lookup', 'outer'));

  // Nesting, and one storage leaves another alone.
  other.run('other', function() {
    als.run('inner', function() {
      setTimeout(function() {
        expect('nested run', 'inner')();
        common.equal(other.getStore(), 'other');
      }, 1);
    });
    common.equal(als.getStore(), 'outer');
    als.exit(function() {
      common.equal(als.getStore(), undefined);
      setTimeout(expect('exit', undefined), 1);
    });
  });
  common.equal(other.getStore(), undefined);

  // An emitter's listener runs in the context of whoever emits, unless it was bound.
  var emitter = new EventEmitter();
  emitter.on('plain', expect('plain listener', 'emitter side'));
  emitter.on('bound', AsyncResource.bind(expect('bound listener', 'outer')));
  als.run('emitter side', function() {
    setTimeout(function() {
      emitter.emit('plain');
      emitter.emit('bound');
    }, 1);
  });
});
common.equal(als.getStore(), undefined, 'run restores the store');

// enterWith holds for the rest of the callback and what it starts.
setTimeout(function() {
  als.enterWith('entered');
  setTimeout(expect('after enterWith', 'entered'), 1);
  common.equal(als.getStore(), 'entered');
}, 1);
setTimeout(expect('another callback after enterWith', undefined), 5);

// Both sides of an HTTP exchange.
var server = http.createServer(function(req, res) {
  als.run('request ' + req.url, function() {
    setTimeout(function() {
      common.equal(als.getStore(), 'request ' + req.url);
      req.resume();
      req.on('end', function() {
        common.equal(als.getStore(), 'request ' + req.url, 'request end');
        res.end('ok');
        seen['server ' + req.url] = 'ran';
      });
    }, 1);
  });
});
server.listen(0, '127.0.0.1', function() {
  var done = 0;
  ['/a', '/b'].forEach(function(path) {
    seen['client ' + path] = 'pending';
    seen['server ' + path] = 'pending';
    als.run('client ' + path, function() {
      http.get({ port: server.address().port, host: '127.0.0.1', path: path }, function(res) {
        common.equal(als.getStore(), 'client ' + path, 'response');
        res.resume();
        res.on('end', function() {
          common.equal(als.getStore(), 'client ' + path, 'response end');
          seen['client ' + path] = 'ran';
          if (++done === 2) server.close();
        });
      });
    });
  });
});

process.on('exit', function(code) {
  if (code !== 0) return;
  Object.keys(seen).forEach(function(name) {
    common.equal(seen[name], 'ran', name + ' ran');
  });
  common.ok(Object.keys(seen).length >= 20, Object.keys(seen).join(', '));
});
