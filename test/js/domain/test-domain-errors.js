var common = require('../../common');
var domain = require('domain');
var EventEmitter = require('events');

// Each step throws from a different kind of callback inside a domain; the domain's 'error'
// listener checks what arrived and starts the next step.
var steps = [];
var results = [];

// Each step starts outside every domain (an immediate made inside a domain's 'error'
// listener would belong to that domain). After a handled error no domain stays entered.
function next() {
  var step = steps.shift();
  if (!step) return;
  var active = process.domain;
  process.domain = null;
  setImmediate(function() {
    common.deepEqual(domain._stack, [], 'stack before ' + step.name);
    // No domain is active: exit leaves undefined, a handled error leaves null.
    common.ok(process.domain == null, 'active domain before ' + step.name);
    step();
  });
  process.domain = active;
}

function expectError(d, name, check) {
  d.once('error', function(er) {
    results.push(name);
    common.equal(er.domain, d, name);
    if (check) check(er);
    next();
  });
}

steps.push(function timer() {
  var d = domain.create();
  expectError(d, 'timer', function(er) {
    common.equal(er.message, 'from a timer');
    common.equal(er.domainThrown, true);
    common.deepEqual(domain._stack, [d]);
    common.equal(process.domain, d, 'the listener runs with the domain active');
  });
  d.run(function() {
    setTimeout(function() { throw new Error('from a timer'); }, 1);
  });
});

steps.push(function interval() {
  var d = domain.create();
  var t;
  expectError(d, 'interval', function() { clearInterval(t); });
  d.run(function() {
    t = setInterval(function() { throw new Error('from an interval'); }, 1);
  });
});

steps.push(function immediate() {
  var d = domain.create();
  expectError(d, 'immediate');
  d.run(function() {
    setImmediate(function() { throw new Error('from an immediate'); });
  });
});

steps.push(function nextTick() {
  var d = domain.create();
  expectError(d, 'next tick', function(er) { common.equal(er.message, 'from a tick'); });
  d.run(function() {
    process.nextTick(function() {
      common.equal(process.domain, d);
      throw new Error('from a tick');
    });
  });
});

steps.push(function emitterListener() {
  var d = domain.create();
  var ee = new EventEmitter();
  d.add(ee);
  expectError(d, 'emitter listener', function(er) {
    common.equal(er.message, 'from a listener');
    common.equal(er.domainThrown, true);
  });
  ee.on('go', function() { throw new Error('from a listener'); });
  setTimeout(function() { ee.emit('go'); }, 1);
});

steps.push(function addedTimer() {
  var d = domain.create();
  expectError(d, 'added timer');
  var t = setTimeout(function() { throw new Error('timer added later'); }, 1);
  d.add(t);
});

steps.push(function boundCallback() {
  var d = domain.create();
  expectError(d, 'bound callback');
  setTimeout(d.bind(function() { throw new Error('bound'); }), 1);
});

// A throwing 'error' listener hands the second error to the outer domain.
steps.push(function nested() {
  var outer = domain.create();
  var inner = domain.create();
  inner.on('error', function(er) {
    results.push('inner');
    common.equal(er.message, 'first');
    throw new Error('second');
  });
  expectError(outer, 'outer', function(er) {
    common.equal(er.message, 'second');
    common.equal(er.domainThrown, true);
  });
  setTimeout(function() {
    outer.run(function() {
      inner.run(function() {
        throw new Error('first');
      });
    });
  }, 1);
});

// A primitive thrown in a domain arrives undecorated.
steps.push(function primitive() {
  var d = domain.create();
  d.once('error', function(er) {
    results.push('primitive');
    common.equal(er, 'just a string');
    next();
  });
  d.run(function() {
    setTimeout(function() { throw 'just a string'; }, 1);
  });
});

// A disposed domain's timers never run.
steps.push(function disposed() {
  var d = domain.create();
  var ran = false;
  d.run(function() {
    setTimeout(function() { ran = true; }, 1);
  });
  d.dispose();
  setTimeout(function() {
    common.equal(ran, false);
    results.push('disposed');
    next();
  }, 20);
});

process.on('exit', function(code) {
  if (code !== 0) return;
  common.deepEqual(results, ['timer', 'interval', 'immediate', 'next tick', 'emitter listener',
                             'added timer', 'bound callback', 'inner', 'outer', 'primitive',
                             'disposed']);
});

next();
