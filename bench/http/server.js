// The runtime's HTTP server of the benchmark: `hello` answers every request with a short text,
// `hello-als` the same inside an AsyncLocalStorage run of its own, `json` parses a JSON request
// body and answers with a small JSON text. Prints its port. With a count as second argument it
// stops listening after that many requests, so that it ends with its last connection.
'use strict';
var http = require('http');

var mode = process.argv[2] || 'hello';
var hello = 'hello world\n';

function onHello(req, res) {
  res.writeHead(200, { 'Content-Type': 'text/plain', 'Content-Length': hello.length });
  res.end(hello);
}

function onJson(req, res) {
  var body = '';
  req.setEncoding('utf8');
  req.on('data', function(d) { body += d; });
  req.on('end', function() {
    var doc = JSON.parse(body);
    var answer = JSON.stringify({ ok: true, items: doc.items.length });
    res.writeHead(200, { 'Content-Type': 'application/json',
                         'Content-Length': Buffer.byteLength(answer) });
    res.end(answer);
  });
}

var als = mode === 'hello-als' ? new (require('async_hooks').AsyncLocalStorage)() : null;
var requests = 0;

function onHelloInStore(req, res) {
  als.run(++requests, onHello, req, res);
}

var handler = mode === 'json' ? onJson : als ? onHelloInStore : onHello;
var limit = +process.argv[3] || 0;
var served = 0;

function counted(req, res) {
  handler(req, res);
  if (++served === limit) server.close();
}

var server = http.createServer(limit ? counted : handler);
server.listen(0, '127.0.0.1', function() {
  console.log(server.address().port);
});
