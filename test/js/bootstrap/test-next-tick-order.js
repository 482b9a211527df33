// The order of ticks and promise jobs queued from I/O callbacks, from ticks and from promise
// jobs: promise jobs run after the ticks that were already queued when the queue started, and
// again after every batch of ticks queued since; a throwing tick leaves the rest for later.
// Every case runs without domains, with the domain-aware queue, and inside a domain.
var common = require('../../common');
var fs = require('fs');
var net = require('net');

function tick(log, name, fn) {
  process.nextTick(function() {
    log(name);
    if (fn) fn();
  });
}

function promise(log, name, fn) {
  Promise.resolve().then(function() {
    log(name);
    if (fn) fn();
  });
}

// `callback`: the case runs in an I/O callback; `queued`: in a tick or a promise job.
var cases = [
  {
    name: 'nested ticks and promise jobs',
    run: function(log) {
      promise(log, 'p1', function() {
        tick(log, 'p1.t', function() { promise(log, 'p1.t.p'); });
        promise(log, 'p1.p');
      });
      tick(log, 't1', function() {
        promise(log, 't1.p', function() { tick(log, 't1.p.t'); });
        tick(log, 't1.t');
      });
      tick(log, 't2');
    },
    callback: ['t1', 't2', 'p1', 't1.p', 'p1.p', 't1.t', 'p1.t', 't1.p.t', 'p1.t.p'],
    queued: ['p1', 'p1.p', 't1', 't2', 'p1.t', 't1.p', 'p1.t.p', 't1.t', 't1.p.t']
  },
  {
    name: 'promise jobs only',
    run: function(log) {
      promise(log, 'p', function() {
        tick(log, 'p.t', function() {
          promise(log, 'p.t.p');
          tick(log, 'p.t.t');
        });
        promise(log, 'p.p');
      });
    },
    callback: ['p', 'p.p', 'p.t', 'p.t.p', 'p.t.t'],
    queued: ['p', 'p.p', 'p.t', 'p.t.p', 'p.t.t']
  },
  {
    name: 'ticks only, one queues a promise job',
    run: function(log) {
      tick(log, 't1', function() {
        promise(log, 't1.p', function() { tick(log, 't1.p.t'); });
        tick(log, 't1.t');
      });
      tick(log, 't2');
    },
    callback: ['t1', 't2', 't1.p', 't1.t', 't1.p.t'],
    queued: ['t1', 't2', 't1.p', 't1.t', 't1.p.t']
  },
  {
    name: 'a throwing tick',
    run: function(log) {
      tick(log, 't1', function() {
        promise(log, 't1.p');
        throw new Error('tick failed');
      });
      tick(log, 't2');
      promise(log, 'p');
    },
    callback: ['t1', 'caught', 't2', 'p', 't1.p'],
    queued: ['p', 't1', 'caught', 't2', 't1.p']
  }
];

var server, client, onServerData;

var entries = [
  { name: 'timer', kind: 'callback', start: function(fn) { setTimeout(fn, 1); } },
  { name: 'immediate', kind: 'callback', start: function(fn) { setImmediate(fn); } },
  { name: 'fs', kind: 'callback', start: function(fn) { fs.stat(__filename, function() { fn(); }); } },
  { name: 'socket', kind: 'callback', start: function(fn) { onServerData = fn; client.write('x'); } },
  { name: 'tick', kind: 'queued', start: function(fn) { setImmediate(function() { process.nextTick(fn); }); } },
  { name: 'promise', kind: 'queued',
    start: function(fn) { setImmediate(function() { Promise.resolve().then(fn); }); } }
];

var current = null;
var results = [];
var domain = null;

function onError(e) {
  if (!current || e.message !== 'tick failed') throw e;
  current('caught');
}
process.on('uncaughtException', onError);

function runs(mode) {
  var list = [];
  entries.forEach(function(entry) {
    cases.forEach(function(c) {
      list.push({ mode: mode, entry: entry, c: c });
    });
  });
  return list;
}

var pending = runs('plain');

function next() {
  var run = pending.shift();
  if (!run) {
    if (domain) return finish();
    domain = require('domain');
    pending = runs('domain-aware').concat(runs('in a domain'));
    return next();
  }
  var expected = ['start', 'end'].concat(run.c[run.entry.kind]);
  var got = [];
  results.push({ label: run.mode + ', ' + run.entry.name + ': ' + run.c.name,
                 got: got, expected: expected });
  current = function(name) {
    got.push(name);
    if (got.length === expected.length) {
      current = null;
      setTimeout(next, 1);
    }
  };
  var log = current;
  function body() {
    log('start');
    run.c.run(log);
    log('end');
  }
  if (run.mode === 'in a domain') {
    var d = domain.create();
    d.on('error', onError);
    d.run(function() { run.entry.start(body); });
  } else {
    run.entry.start(body);
  }
}

function finish() {
  client.end();
  server.close();
}

server = net.createServer(function(socket) {
  socket.on('data', function() { onServerData(); });
});
server.listen(0, '127.0.0.1', function() {
  client = net.connect(server.address().port, '127.0.0.1', next);
});

process.on('exit', function() {
  common.equal(results.length, entries.length * cases.length * 3, 'runs');
  results.forEach(function(r) {
    common.deepEqual(r.got, r.expected, r.label);
  });
});
