// The server of the HTTP soak: answers every request with its URL once its body has arrived,
// some at once and some on a later turn of the loop, and prints its port.
'use strict';
var http = require('http');

var server = http.createServer(function(req, res) {
  req.resume();
  req.on('end', function() {
    if (req.url.length % 2) res.end(req.url);
    else setImmediate(function() { res.end(req.url); });
  });
});
server.setTimeout(2000);
server.listen(0, '127.0.0.1', function() {
  console.log(server.address().port);
});
