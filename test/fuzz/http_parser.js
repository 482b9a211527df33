// The HTTP parser binding on any bytes, as requests or responses, fed in two pieces cut where
// the input says: message heads, headers cut across the pieces, chunked bodies, trailers.
'use strict';
var fuzz = require('./driver');
var check = fuzz.check;
var HTTPParser = process.binding('http_parser').HTTPParser;

var pooled = new HTTPParser(HTTPParser.REQUEST);

function checkHeaders(headers) {
  check(Array.isArray(headers) && headers.length % 2 === 0, 'headers in pairs');
  headers.forEach(function(h) { check(typeof h === 'string', 'header text'); });
}

fuzz(function(data) {
  if (data.length < 2) return;
  var type = data[0] & 1 ? HTTPParser.RESPONSE : HTTPParser.REQUEST;
  var parser = pooled;
  if (data[0] & 2) parser = new HTTPParser(type);
  else parser.reinitialize(type);
  var input = data.slice(2);
  var cut = data[1] % (input.length + 1);
  var current = null;

  parser[HTTPParser.kOnHeaders] = function(headers, url) {
    checkHeaders(headers);
    check(typeof url === 'string', 'url text');
  };
  parser[HTTPParser.kOnHeadersComplete] = function(info) {
    if (info.headers) checkHeaders(info.headers);
    check(typeof info.versionMajor === 'number' && typeof info.shouldKeepAlive === 'boolean',
          'message information');
    if (type === HTTPParser.REQUEST) check(HTTPParser.methods[info.method] !== undefined, 'method');
    return (data[0] & 4) !== 0;
  };
  parser[HTTPParser.kOnBody] = function(buffer, start, length) {
    check(buffer === current && start >= 0 && length > 0 && start + length <= buffer.length,
          'body piece inside the buffer being parsed');
  };
  parser[HTTPParser.kOnMessageComplete] = function() {};

  var pieces = [input.slice(0, cut), input.slice(cut)];
  for (var i = 0; i < pieces.length; i++) {
    current = pieces[i];
    var r = parser.execute(current);
    if (r instanceof Error) {
      check(/^HPE_/.test(r.code), 'error code ' + r.code);
      check(r.bytesParsed >= 0 && r.bytesParsed <= current.length, 'bytesParsed');
      break;
    }
    check(typeof r === 'number' && r >= 0 && r <= current.length, 'bytes parsed ' + r);
  }
  if (i === pieces.length) {
    var end = parser.finish();
    if (end instanceof Error) check(/^HPE_/.test(end.code), 'finish error code');
  }
  if (parser !== pooled) parser.close();
});
