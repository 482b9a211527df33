var common = require('../../common');

// Arguments after the callback reach it; a callback given none sees none.
var seen = [];
process.nextTick(function() { seen.push(Array.prototype.slice.call(arguments)); });
process.nextTick(function(err) { seen.push([err]); }, null);
process.nextTick(function(a, b, c, d) { seen.push([a, b, c, d]); }, 1, 'two', undefined, 4);
var boom = new Error('boom');
process.nextTick(function(err) { seen.push([err]); }, boom);

process.on('exit', function() {
  common.deepEqual(seen, [[], [null], [1, 'two', undefined, 4], [boom]]);
});
