// Promises and async context: a `then` or `await` on a promise still pending runs in the
// context of its caller, not of whoever settles the promise; while hooks listen, promises are
// resources of type PROMISE with init (a derived promise names its parent as trigger), before
// and after around their jobs, and promiseResolve; once no hook listens, they carry nothing.
var common = require('../../common');
var asyncHooks = require('async_hooks');
var AsyncLocalStorage = asyncHooks.AsyncLocalStorage;

var als = new AsyncLocalStorage();

function pending() {
  var settle = {};
  settle.promise = new Promise(function(resolve, reject) {
    settle.resolve = resolve;
    settle.reject = reject;
  });
  return settle;
}

// Each case waits in store 'waiter' and is settled from store 'settler'; report gets the store
// the continuation saw. Without hooks, the waiting code returns its promise from the run; while
// a hook listens, it need not.
var cases = [
  ['then', function(p, report) { return p.then(function() { report(als.getStore()); }); }],
  ['catch of a rejection', function(p, report) {
    return p.catch(function() { report(als.getStore()); });
  }, true],
  ['finally', function(p, report) { return p.finally(function() { report(als.getStore()); }); }],
  ['the second then of a chain', function(p, report) {
    return p.then(function() {}).then(function() { report(als.getStore()); });
  }],
  ['await', function(p, report) {
    return (async function() {
      await p;
      report(als.getStore());
    })();
  }],
  ['await after an await of a settled value', function(p, report) {
    return (async function() {
      await null;
      await p;
      report(als.getStore());
    })();
  }],
  ['await of an async function that awaits', function(p, report) {
    async function inner() { await p; }
    return (async function() {
      await inner();
      report(als.getStore());
    })();
  }],
  ['Promise.all', function(p, report) {
    return Promise.all([p, 1]).then(function() { report(als.getStore()); });
  }],
  ['an async function awaiting a timer', function(p, report) {
    return (async function() {
      await p;
      await new Promise(function(resolve) { setTimeout(resolve, 1); });
      report(als.getStore());
    })();
  }]
];

function pass(tag, returned, done) {
  var left = cases.length;
  var seen = {};
  cases.forEach(function(c) {
    var name = c[0], settle = pending();
    als.run('waiter', function() {
      var waiting = c[1](settle.promise, function(store) {
        seen[name] = store;
        if (--left === 0) check();
      });
      if (returned) return waiting;
    });
    als.run('settler', function() {
      setTimeout(function() {
        if (c[2]) settle.reject(new Error('no'));
        else settle.resolve();
      }, 1);
    });
  });
  function check() {
    cases.forEach(function(c) { common.equal(seen[c[0]], 'waiter', tag + ': ' + c[0]); });
    done();
  }
}

// enterWith inside a continuation holds for the rest of that async function.
function enterWithInContinuation(done) {
  als.run('outer', function() {
    (async function() {
      await null;
      als.enterWith('entered');
      var settle = pending();
      setTimeout(function() { als.run('settler', settle.resolve); }, 1);
      await settle.promise;
      common.equal(als.getStore(), 'entered', 'enterWith in a continuation');
      done();
    })();
  });
}

// Hooks: PROMISE resources, their jobs and their settling.
function hookedPromises(done) {
  var inits = {}, order = [], resolved = [];
  var hook = asyncHooks.createHook({
    init: function(id, type, trigger) {
      if (type === 'PROMISE') inits[id] = { trigger: trigger };
    },
    before: function(id) { if (inits[id]) order.push('before ' + id); },
    after: function(id) { if (inits[id]) order.push('after ' + id); },
    promiseResolve: function(id) { if (inits[id]) resolved.push(id); }
  }).enable();
  var parent = Promise.resolve(1);
  var parentId, childId, inThen;
  var ids = Object.keys(inits).map(Number);
  parentId = ids[ids.length - 1];
  var child = parent.then(function(v) {
    inThen = asyncHooks.executionAsyncId();
    order.push('callback');
    return v + 1;
  });
  ids = Object.keys(inits).map(Number);
  childId = ids[ids.length - 1];
  common.ok(childId > parentId, 'the derived promise is a resource of its own');
  common.equal(inits[childId].trigger, parentId, 'a derived promise names its parent');
  common.equal(inits[parentId].trigger, asyncHooks.executionAsyncId(),
               'a new promise names the running resource');
  child.then(function(v) {
    common.equal(v, 2);
    common.equal(inThen, childId, 'the job of a then runs as its derived promise');
    var at = order.indexOf('callback');
    common.deepEqual(order.slice(at - 1, at + 2), ['before ' + childId, 'callback', 'after ' + childId]);
    common.ok(resolved.indexOf(parentId) !== -1, 'promiseResolve of the parent');
    common.ok(resolved.indexOf(childId) !== -1, 'promiseResolve of the derived promise');
    hook.disable();
    var count = Object.keys(inits).length;
    Promise.resolve().then(function() {
      common.equal(Object.keys(inits).length, count, 'no promise heard once disabled');
      done();
    });
  });
}
pass('returned from the run', true, common.mustCall(function() {
  enterWithInContinuation(common.mustCall(function() {
    hookedPromises(common.mustCall(function() {
      var hook = asyncHooks.createHook({ init: function() {} }).enable();
      pass('under a hook', false, common.mustCall(function() { hook.disable(); }));
    }));
  }));
}));
