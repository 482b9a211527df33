var common = require('../../common');
var EventEmitter = require('events');

common.equal(process.domain, null);
var domain = require('domain');
common.equal(process.domain, null, 'nothing active before a domain is entered');
common.equal(EventEmitter.usingDomains, true);
common.equal(domain.active, null);
var desc = Object.getOwnPropertyDescriptor(process, 'domain');
common.ok(desc.enumerable && typeof desc.get === 'function' && typeof desc.set === 'function');

var a = domain.create();
var b = domain.createDomain();
var c = new domain.Domain();
common.ok(a instanceof EventEmitter);
common.deepEqual(a.members, []);
common.equal(a._disposed, undefined);
common.equal(a.domain, null, 'a domain does not join the active one');

// The stack: enter pushes, exit cuts at the last occurrence.
a.enter();
b.enter();
common.equal(domain.active, b);
common.equal(process.domain, b);
common.deepEqual(domain._stack, [a, b]);
c.exit();  // not on the stack: nothing changes
common.deepEqual(domain._stack, [a, b]);
a.exit();  // b goes with it
common.deepEqual(domain._stack, []);
common.equal(domain.active, undefined);
common.equal(process.domain, undefined);
a.enter();
a.enter();
b.enter();
a.exit();
common.deepEqual(domain._stack, [a]);
common.equal(process.domain, a);
a.exit();
common.equal(domain._stack.length, 0);

// run: receiver, result, enter and exit.
var inside;
common.equal(a.run(function() { inside = [this, process.domain]; return 42; }), 42);
common.deepEqual(inside, [a, a]);
common.equal(domain._stack.length, 0);
// An exception thrown by fn leaves the domain entered.
common.throws(function() { a.run(function() { throw new Error('out'); }); }, 'out');
common.deepEqual(domain._stack, [a]);
a.exit();

// bind: caller's receiver and arguments, inside the domain.
var recv = {};
var bound = a.bind(function(x, y) { inside = [this, x, y, process.domain]; return 'r'; });
common.equal(bound.domain, a);
common.equal(bound.call(recv, 1, 2), 'r');
common.deepEqual(inside, [recv, 1, 2, a]);
common.equal(process.domain, undefined);

// intercept: an Error first argument goes to 'error', otherwise cb gets the rest.
var errors = [];
a.on('error', function(er) { errors.push(er); });
var called = [];
var intercepted = a.intercept(function() {
  called.push([this, [].slice.call(arguments), process.domain]);
  return 'done';
});
common.equal(intercepted.call(recv, null, 'x', 'y'), 'done');
common.deepEqual(called, [[recv, ['x', 'y'], a]]);
var failure = new TypeError('callback error');
common.equal(intercepted(failure, 'ignored'), undefined);
common.equal(called.length, 1, 'the callback does not run for an error');
common.equal(errors[0], failure);
common.equal(failure.domain, a);
common.equal(failure.domainBound.name, '');
common.equal(failure.domainThrown, false);
intercepted('not an error', 1);
common.deepEqual(called[1][1], [1]);

// Emitters made inside a domain belong to it and emit inside it; an unhandled 'error'
// goes to the domain, decorated.
errors = [];
var ee = a.run(function() { return new EventEmitter(); });
common.equal(ee.domain, a);
common.equal(new EventEmitter().domain, null);
ee.on('x', function() { inside = process.domain; });
ee.emit('x');
common.equal(inside, a);
common.equal(process.domain, undefined);
var emitted = new Error('emitted');
common.equal(ee.emit('error', emitted), false);
common.equal(errors[0], emitted);
common.equal(emitted.domainEmitter, ee);
common.equal(emitted.domain, a);
common.equal(emitted.domainThrown, false);
ee.emit('error');
common.equal(errors[1].message, 'Uncaught, unspecified "error" event.');
ee.emit('error', 'text');
common.equal(errors[2], 'text');

// add and remove.
var loose = new EventEmitter();
a.add(loose);
a.add(loose);
common.deepEqual(a.members, [loose]);
b.add(loose);
common.equal(loose.domain, b);
common.deepEqual(a.members, []);
common.deepEqual(b.members, [loose]);
b.remove(loose);
common.equal(loose.domain, null);
common.deepEqual(b.members, []);
// No cycles: a domain cannot take in its own ancestor.
var parent = domain.create();
var child = domain.create();
var grandchild = domain.create();
parent.add(child);
child.add(grandchild);
grandchild.add(parent);
common.equal(parent.domain, null);
grandchild.add(child);
common.equal(child.domain, parent);

// dispose: deprecated, exits, leaves the parent, forgets members, disables the domain.
var written = '';
var write = process.stderr.write;
process.stderr.write = function(s) { written += s; return true; };
try {
  var member = new EventEmitter();
  child.add(member);
  child.enter();
  child.dispose();
  child.dispose();
  grandchild.dispose();
} finally {
  process.stderr.write = write;
}
common.equal(written.split('\n').length, 2, 'the notice is printed once: ' + written);
common.ok(/deprecated/.test(written));
common.equal(child._disposed, true);
common.deepEqual(child.members, []);
common.deepEqual(parent.members, []);
common.deepEqual(domain._stack, []);
child.enter();
common.deepEqual(domain._stack, []);
common.equal(child.run(function() { throw new Error('never runs'); }), undefined);
common.equal(child.bind(function() { return 1; })(), undefined);
common.equal(child.intercept(function() { return 1; })(null), undefined);
common.equal(child._errorHandler(new Error('ignored')), true);
