var common = require('../../common');
var domain = require('domain');

// What a domain does not handle (no 'error' listener) still reaches 'uncaughtException'.
var d = domain.create();
process.on('uncaughtException', common.mustCall(function(er) {
  common.equal(er.message, 'unhandled in domain');
  common.equal(er.domain, d);
  common.equal(er.domainThrown, true);
}));
d.run(function() {
  setTimeout(function() { throw new Error('unhandled in domain'); }, 1);
});
