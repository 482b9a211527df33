// A server closed while its host name is still being looked up never starts listening.
var common = require('../../common');
var net = require('net');

var server = net.createServer();
server.on('listening', common.mustCall(function() {}, 0));
server.listen(0, 'localhost');
server.close(common.mustCall(function(err) {
  common.equal(err, undefined, 'a starting server counts as running');
  common.equal(server.address(), null);
}));

// Closing a server that was never started still reports it.
net.createServer().close(common.mustCall(function(err) {
  common.ok(err instanceof Error);
  common.equal(err.message, 'Not running');
}));

// The process ends: no handle is left behind by the cancelled listen.
process.on('exit', function() {
  common.equal(process._getActiveHandles().filter(function(h) {
    return h instanceof net.Server;
  }).length, 0);
});
