// async_hooks destroy: every resource a hook saw made, script or native, ends exactly once, after
// its last callback, in a batch after the callback that ended it; a hook hears no end of what was
// made before it was enabled.
var common = require('../../common');
var asyncHooks = require('async_hooks');
var dns = require('dns');
var fs = require('fs');
var net = require('net');
var zlib = require('zlib');

var events = {};  // id -> ['init Type', 'before', 'after', ..., 'destroy']
var hook = asyncHooks.createHook({
  init: function(id, type) { events[id] = ['init ' + type]; },
  before: function(id) { record(id, 'before'); },
  after: function(id) { record(id, 'after'); },
  destroy: function(id) { record(id, 'destroy'); }
}).enable();

function record(id, what) {
  if (!events[id]) events[id] = ['(no init)'];
  events[id].push(what);
}

// Each case makes its resources, calls done once their callbacks ran, and gives the events that
// one of them must have heard.
var cases = [
  ['timeout fired', /^init Timeout before after destroy$/, function(done) { setTimeout(done, 1); }],
  ['timeout cleared', /^init Timeout destroy$/, function(done) {
    clearTimeout(setTimeout(function() { common.fail('a cleared callback ran'); }, 1));
    setTimeout(done, 2);
  }],
  ['interval cleared in its second run', /^init Timeout (before after ){2}destroy$/, function(done) {
    var runs = 0;
    var interval = setInterval(function() {
      if (++runs === 2) {
        clearInterval(interval);
        done();
      }
    }, 1);
  }],
  ['immediate', /^init Immediate before after destroy$/, function(done) { setImmediate(done); }],
  ['immediate cleared', /^init Immediate destroy$/, function(done) {
    clearImmediate(setImmediate(function() { common.fail('a cleared callback ran'); }));
    setTimeout(done, 1);
  }],
  ['tick', /^init TickObject before after destroy$/, function(done) { process.nextTick(done); }],
  ['fs request', /^init FSReqWrap before after destroy$/, function(done) { fs.stat(__filename, done); }],
  ['zlib', /^init Zlib (before after )+destroy$/, function(done) { zlib.gzip('abc', done); }],
  ['dns lookup', /^init GetAddrInfoReqWrap before after destroy$/, function(done) { dns.lookup('localhost', done); }],
  ['TCP server and sockets closed', /^init TCP (before after )+destroy$/, function(done) {
    var server = net.createServer(function(socket) {
      socket.end('x');
      server.close(done);
    });
    server.listen(0, '127.0.0.1', function() {
      net.connect(server.address().port, '127.0.0.1').resume();
    });
  }],
  ['AsyncResource', /^init R before after destroy$/, function(done) {
    var resource = new asyncHooks.AsyncResource('R');
    resource.runInAsyncScope(function() {});
    resource.emitDestroy();
    resource.emitDestroy();
    done();
  }]
];

var made = {};  // case name -> ids inited while it ran

function runCase(i) {
  if (i === cases.length) return setImmediate(lateHooks);
  var name = cases[i][0];
  var first = Object.keys(events).length;
  var ran = false;
  cases[i][2](function() {
    common.ok(!ran, name + ': done once');
    ran = true;
    // Later cases start from a fresh callback, outside this case's resources.
    setTimeout(function() {
      made[name] = Object.keys(events).slice(first);
      runCase(i + 1);
    }, 5);
  });
}
runCase(0);

// A hook enabled now hears no end of the resources made before; a disabled one hears nothing.
var late = [];
var lateSince;
var disabledHeard = 0;
function lateHooks() {
  setTimeout(function() {}, 1);  // ends after the late hook is enabled
  lateSince = Math.max.apply(null, Object.keys(events).map(Number));
  asyncHooks.createHook({ destroy: function(id) { late.push(id); } }).enable();
  asyncHooks.createHook({ destroy: function() { disabledHeard++; } }).enable().disable();
  fs.stat(__filename, function() {});
}

process.on('exit', function(code) {
  if (code !== 0) return;
  cases.forEach(function(c) {
    var name = c[0], expected = c[1];
    var ids = made[name];
    common.ok(ids && ids.length > 0, name + ': resources made');
    var found = ids.some(function(id) { return expected.test(events[id].join(' ')); });
    common.ok(found, name + ': ' + expected + ' in ' +
              ids.map(function(id) { return events[id].join(' '); }).join(' | '));
    ids.forEach(function(id) {
      var line = events[id].join(' ');
      // Promises report no end: the engine tells nothing of their collection.
      if (events[id][0] === 'init PROMISE') return;
      common.ok(/^init \S+( before( before after)* after)* destroy$/.test(line),
                name + ': one end after the last callback: ' + line);
    });
  });
  Object.keys(events).forEach(function(id) {
    common.ok(events[id][0] !== '(no init)', 'an end with no init: ' + events[id].join(' '));
  });
  common.ok(late.length > 0, 'the late hook hears the ends of what was made after it');
  late.forEach(function(id) {
    common.ok(id > lateSince, 'the late hook hears no end of ' + id + ', made before it');
  });
  common.equal(disabledHeard, 0, 'a disabled hook hears no end');
  hook.disable();
});
