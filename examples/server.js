// An HTTP server that serves a page packaged with it. Packaged by `make example`:
//
//   build/pellis --config examples/pellis.json --output build/example-server examples/server.js
//
// build/example-server [PORT] serves until stopped; with --once it fetches its own page,
// prints it and stops.
var http = require('http');
var fs = require('fs');
var path = require('path');

var page = path.join(__dirname, 'public', 'index.html');
var once = process.argv.indexOf('--once') > 0;
var port = once ? 0 : +process.argv[2] || 8080;

var server = http.createServer(function(req, res) {
  if (req.url !== '/' && req.url !== '/index.html') {
    res.writeHead(404, { 'Content-Type': 'text/plain' });
    res.end('Not found\n');
    return;
  }
  fs.stat(page, function(err, stat) {
    if (err) {
      res.writeHead(500, { 'Content-Type': 'text/plain' });
      res.end(err.message + '\n');
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html', 'Content-Length': stat.size });
    fs.createReadStream(page).pipe(res);
  });
});

server.listen(port, '127.0.0.1', function() {
  var url = 'http://127.0.0.1:' + server.address().port + '/';
  if (!once) {
    console.log('Serving ' + page + ' at ' + url);
    return;
  }
  http.get(url, function(res) {
    var body = '';
    res.setEncoding('utf8');
    res.on('data', function(chunk) { body += chunk; });
    res.on('end', function() {
      console.log('GET ' + url + ' -> ' + res.statusCode + ' ' + res.headers['content-type']);
      process.stdout.write(body);
      server.close();
    });
  });
});
