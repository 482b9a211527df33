// The hello-world HTTP server of the benchmark run by WORKERS cluster workers sharing one port;
// the master prints the port once every worker listens.
'use strict';
var cluster = require('cluster');
var http = require('http');

var hello = 'hello world\n';

if (cluster.isMaster) {
  var workers = +process.argv[2] || 1;
  var listening = 0;
  cluster.on('listening', function(worker, address) {
    if (++listening === workers) console.log(address.port);
  });
  for (var i = 0; i < workers; i++) cluster.fork();
} else {
  http.createServer(function(req, res) {
    res.writeHead(200, { 'Content-Type': 'text/plain', 'Content-Length': hello.length });
    res.end(hello);
  }).listen(0, '127.0.0.1');
}
