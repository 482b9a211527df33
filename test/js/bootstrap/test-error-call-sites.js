var common = require('../../common');

// With Error.prepareStackTrace set, captureStackTrace gives it call-site objects, as libraries
// use to find the file that called them.
function capture(skip) {
  var target = {};
  var saved = Error.prepareStackTrace;
  Error.prepareStackTrace = function(obj, sites) {
    common.equal(obj, target);
    return sites;
  };
  try {
    Error.captureStackTrace(target, skip);
  } finally {
    Error.prepareStackTrace = saved;
  }
  return target.stack;
}

function caller() { return capture(); }
var sites = caller();
common.equal(sites[0].getFunctionName(), 'capture');
common.equal(sites[0].getFileName(), __filename);
common.equal(sites[0].getLineNumber(), 13);
common.ok(sites[0].getColumnNumber() > 0, 'a column');
common.equal(sites[1].getFunctionName(), 'caller');
common.equal(sites[1].isEval(), false);
common.ok(/^caller \(.*test-error-call-sites\.js:20:\d+\)$/.test(String(sites[1])), String(sites[1]));

// The function argument still cuts the frames above it; the limit still holds.
function outer() { return capture(outer); }
var top = (function wrapper() { return outer(); })();
common.equal(top[0].getFunctionName(), 'wrapper');
var limit = Error.stackTraceLimit;
Error.stackTraceLimit = 1;
common.equal(caller().length, 1);
Error.stackTraceLimit = limit;

// Without a preparer the stack stays text.
var plain = {};
Error.captureStackTrace(plain);
common.equal(typeof plain.stack, 'string');
common.ok(/test-error-call-sites\.js:41:/.test(plain.stack.split('\n')[1]), plain.stack);
