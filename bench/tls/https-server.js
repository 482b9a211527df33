// The runtime's HTTPS server of the benchmark: "hello world" on every request, over TLS 1.2
// with ECDHE-RSA and AES-128-GCM. Prints its port. Arguments: key file, certificate file.
'use strict';
var fs = require('fs');
var https = require('https');

var hello = 'hello world\n';
var server = https.createServer({
  key: fs.readFileSync(process.argv[2]),
  cert: fs.readFileSync(process.argv[3]),
  secureProtocol: 'TLSv1_2_method',
  ciphers: 'ECDHE-RSA-AES128-GCM-SHA256'
}, function(req, res) {
  res.writeHead(200, { 'Content-Type': 'text/plain', 'Content-Length': hello.length });
  res.end(hello);
});
server.listen(0, '127.0.0.1', function() {
  console.log(server.address().port);
});
