// The parser binding fed with exact bytes: whole, split at every offset, and hostile.
'use strict';
var common = require('../../common');
var HTTPParser = process.binding('http_parser').HTTPParser;

var REQUEST = HTTPParser.REQUEST;
var RESPONSE = HTTPParser.RESPONSE;
var methods = HTTPParser.methods;

// Runs a parser over the chunks; returns the messages seen, the last execute result and the
// result of finish when `finish` is set.
function parse(type, chunks, options) {
  options = options || {};
  var parser = new HTTPParser(type);
  var messages = [];
  var current = null;
  parser[HTTPParser.kOnHeaders] = function(headers, url) {
    if (!current) current = { headers: [], url: '', body: '', batches: [] };
    if (current.info) {
      current.trailers = (current.trailers || []).concat(headers);
      return;
    }
    current.batches.push(headers.length / 2);
    current.headers = current.headers.concat(headers);
    current.url += url;
  };
  parser[HTTPParser.kOnHeadersComplete] = function(info) {
    var m = current || { headers: [], url: '', body: '', batches: [] };
    current = m;
    m.info = info;
    if (info.headers) m.headers = info.headers;
    if (info.url !== undefined) m.url += info.url;
    m.method = methods[info.method];
    if (options.onHeadersComplete) return options.onHeadersComplete.call(this, info);
  };
  parser[HTTPParser.kOnBody] = function(buffer, start, length) {
    current.body += buffer.toString('binary', start, start + length);
  };
  parser[HTTPParser.kOnMessageComplete] = function() {
    messages.push(current);
    current = null;
  };
  var result;
  chunks.forEach(function(chunk) {
    result = parser.execute(Buffer.isBuffer(chunk) ? chunk : new Buffer(chunk, 'binary'));
  });
  var finished = options.finish ? parser.finish() : undefined;
  return { messages: messages, result: result, finished: finished, parser: parser };
}

// Every way to cut `text` in two, plus one byte per chunk.
function splits(text) {
  var out = [[text]];
  for (var i = 1; i < text.length; i++) out.push([text.slice(0, i), text.slice(i)]);
  out.push(text.split(''));
  return out;
}

var requests = [
  { text: 'GET /a?b=c HTTP/1.1\r\nHost: x\r\nX-Empty:\r\n\r\n',
    method: 'GET', url: '/a?b=c', major: 1, minor: 1, keepAlive: true,
    headers: ['Host', 'x', 'X-Empty', ''] },
  { text: 'POST /p HTTP/1.0\r\nContent-Length: 5\r\n\r\nhello',
    method: 'POST', url: '/p', major: 1, minor: 0, keepAlive: false,
    headers: ['Content-Length', '5'], body: 'hello' },
  { text: 'PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n' +
          '3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\nX-Trailer: t\r\n\r\n',
    method: 'PUT', url: '/', major: 1, minor: 1, keepAlive: true,
    headers: ['Transfer-Encoding', 'chunked'], body: 'abcde', trailers: ['X-Trailer', 't'] },
  { text: 'M-SEARCH * HTTP/1.1\r\nConnection: close\r\n\r\n',
    method: 'M-SEARCH', url: '*', major: 1, minor: 1, keepAlive: false,
    headers: ['Connection', 'close'] },
  // Header values keep their bytes one character each, folded lines included.
  { text: 'GET / HTTP/1.1\r\nX-Bytes: \xe9\xff\r\nX-Fold: a\r\n b\r\n\r\n',
    method: 'GET', url: '/', major: 1, minor: 1, keepAlive: true,
    headers: ['X-Bytes', '\xe9\xff', 'X-Fold', 'a b'] },
];

requests.forEach(function(c) {
  splits(c.text).forEach(function(chunks) {
    var r = parse(REQUEST, chunks);
    var label = JSON.stringify(c.text) + ' in ' + chunks.length + ' chunks';
    common.equal(r.messages.length, 1, label);
    var m = r.messages[0];
    common.equal(m.method, c.method, label);
    common.equal(m.url, c.url, label);
    common.equal(m.info.versionMajor, c.major, label);
    common.equal(m.info.versionMinor, c.minor, label);
    common.equal(m.info.shouldKeepAlive, c.keepAlive, label);
    common.equal(m.info.upgrade, false, label);
    common.deepEqual(m.headers, c.headers, label);
    common.equal(m.body, c.body || '', label);
    common.deepEqual(m.trailers, c.trailers, label);
    // Fewer than 32 pairs never go through kOnHeaders, however the head was cut.
    common.deepEqual(m.batches, [], label);
    common.equal(r.result, chunks[chunks.length - 1].length, label);
    common.equal(m.info.statusCode, undefined);
  });
});

var responses = [
  { text: 'HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok',
    status: 200, message: 'OK', body: 'ok', keepAlive: true },
  { text: 'HTTP/1.1 404 Not Found Here\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n',
    status: 404, message: 'Not Found Here', body: 'x', keepAlive: true },
  // Ends when the connection does.
  { text: 'HTTP/1.0 200 \r\n\r\nuntil close', finish: true,
    status: 200, message: '', body: 'until close', keepAlive: false },
];

responses.forEach(function(c) {
  splits(c.text).forEach(function(chunks) {
    var r = parse(RESPONSE, chunks, { finish: c.finish });
    var label = JSON.stringify(c.text) + ' in ' + chunks.length + ' chunks';
    common.equal(r.messages.length, 1, label);
    var m = r.messages[0];
    common.equal(m.info.statusCode, c.status, label);
    common.equal(m.info.statusMessage, c.message, label);
    common.equal(m.info.shouldKeepAlive, c.keepAlive, label);
    common.equal(m.body, c.body, label);
    common.equal(m.info.url, undefined, label);
    common.equal(m.info.method, undefined, label);
    common.equal(r.finished, undefined, label);
  });
});

// Every method the library knows comes back under the name on the request line.
common.ok(methods.length >= 26);
common.equal(methods[1], 'GET');
methods.forEach(function(name) {
  var r = parse(REQUEST, [name + ' / HTTP/1.1\r\nContent-Length: 0\r\n\r\n']);
  common.equal(r.messages.length, 1, name);
  common.equal(r.messages[0].method, name, name);
});

// 40 pairs: a batch of 31 through kOnHeaders, the other 9 flushed when the head ends, and
// neither headers nor url on the information object.
(function() {
  var head = 'GET /many HTTP/1.1\r\n';
  var expected = [];
  for (var i = 0; i < 40; i++) {
    head += 'H' + i + ': v' + i + '\r\n';
    expected.push('H' + i, 'v' + i);
  }
  splits(head + '\r\n').filter(function(_, i) { return i % 7 === 0; }).forEach(function(chunks) {
    var m = parse(REQUEST, chunks).messages[0];
    common.deepEqual(m.batches, [31, 9]);
    common.deepEqual(m.headers, expected);
    common.equal(m.url, '/many');
    common.ok(!('headers' in m.info) && !('url' in m.info));
  });
  // The next message on the same parser starts afresh.
  var r = parse(REQUEST, [head + '\r\nGET /next HTTP/1.1\r\nA: b\r\n\r\n']);
  common.equal(r.messages.length, 2);
  common.deepEqual(r.messages[1].info.headers, ['A', 'b']);
  common.equal(r.messages[1].info.url, '/next');
})();

// Heads in progress on many parsers at once, each cut inside a header, keep their own
// pieces; so do heads started after others were dropped mid-way by reinitialize and close.
(function() {
  function head(i) {
    return 'GET /p' + i + ' HTTP/1.1\r\nName-' + i + ': value-' + i + '\r\nB: ' + i + '\r\n\r\n';
  }
  function run(count) {
    var seen = [];
    var parsers = [];
    for (var i = 0; i < count; i++) {
      var parser = new HTTPParser(REQUEST);
      parser[HTTPParser.kOnHeadersComplete] = function(info) {
        seen.push(info.url + ' ' + info.headers.join(','));
      };
      parsers.push(parser);
      parser.execute(new Buffer(head(i).slice(0, 24 + String(i).length)));
    }
    for (i = count - 1; i >= 0; i--)
      parsers[i].execute(new Buffer(head(i).slice(24 + String(i).length)));
    return seen;
  }
  var expected = [];
  for (var i = 39; i >= 0; i--) expected.push('/p' + i + ' Name-' + i + ',value-' + i + ',B,' + i);
  common.deepEqual(run(40), expected);

  var dropped = new HTTPParser(REQUEST);
  dropped.execute(new Buffer('GET / HTTP/1.1\r\nLeft-Over: xx'));
  dropped.reinitialize(REQUEST);
  dropped.execute(new Buffer('GET / HTTP/1.1\r\nOther: yy'));
  dropped.close();
  common.deepEqual(run(3), expected.slice(37));
})();

// A batch of headers stays intact when a collection runs between making its array and the
// URL's string: over many messages some collections fall there.
(function() {
  var head = 'GET /' + new Array(40).join('u') + ' HTTP/1.1\r\n';
  for (var i = 0; i < 40; i++) head += 'X-H' + i + ': v' + i + '\r\n';
  var buffer = new Buffer(head + '\r\n');
  var parser = new HTTPParser(REQUEST);
  var wrong = 0;
  parser[HTTPParser.kOnHeaders] = function(headers, url) {
    var intact = headers.length === 62 ? headers[0] === 'X-H0' && headers[61] === 'v30'
                                       : headers[0] === 'X-H31' && headers[17] === 'v39';
    if (!intact) wrong++;
  };
  parser[HTTPParser.kOnHeadersComplete] = function() {};
  for (var n = 0; n < 1000000; n++) {
    parser.reinitialize(REQUEST);
    parser.execute(buffer);
  }
  common.equal(wrong, 0, 'batches that changed');
})();

// Pipelined messages in one buffer.
(function() {
  var r = parse(REQUEST, ['GET /1 HTTP/1.1\r\n\r\nPOST /2 HTTP/1.1\r\nContent-Length: 1\r\n\r\nxGET /3 HTTP/1.1\r\n\r\n']);
  common.deepEqual(r.messages.map(function(m) { return m.method + m.url + m.body; }),
                   ['GET/1', 'POST/2x', 'GET/3']);
})();

// Hostile input: the error object names the library's error and where it stopped.
var longHeader = 'GET / HTTP/1.1\r\nX-Long: ' + new Array(90 * 1024).join('a') + '\r\n\r\n';
var errors = [
  { text: 'FOO / HTTP/1.1\r\n\r\n', code: 'HPE_INVALID_METHOD', at: 0 },
  { text: 'GET / HTTP/1.1\r\nBad(Header: x\r\n\r\n', code: 'HPE_INVALID_HEADER_TOKEN', at: 19 },
  { text: 'GET / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n',
    code: 'HPE_UNEXPECTED_CONTENT_LENGTH' },
  { text: 'POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n', code: 'HPE_INVALID_CHUNK_SIZE' },
  { text: 'GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n',
    code: 'HPE_UNEXPECTED_CONTENT_LENGTH' },
  { text: 'GET / HTTP/9.x\r\n\r\n', code: 'HPE_INVALID_VERSION' },
  { text: 'GET /\x01 HTTP/1.1\r\n\r\n', code: 'HPE_INVALID_URL' },
  { text: longHeader, code: 'HPE_HEADER_OVERFLOW' },
];
errors.forEach(function(c) {
  var r = parse(REQUEST, [c.text]);
  common.ok(r.result instanceof Error, c.code);
  common.equal(r.result.message, 'Parse Error');
  common.equal(r.result.code, c.code);
  common.ok(r.result.bytesParsed < c.text.length, c.code);
  if (c.at !== undefined) common.equal(r.result.bytesParsed, c.at, c.code);
  common.equal(r.messages.length, 0, c.code);
  // A parser in error state stays there, and pausing it is harmless.
  r.parser.pause();
  r.parser.resume();
  common.equal(r.parser.execute(new Buffer('GET / HTTP/1.1\r\n\r\n')).code, c.code);
});
common.equal(parse(RESPONSE, ['HTTP/1.1 2000 OK\r\n\r\n']).result.code, 'HPE_INVALID_STATUS');

// The end of input in the middle of a message.
(function() {
  var r = parse(REQUEST, ['POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc'], { finish: true });
  common.ok(r.finished instanceof Error);
  common.equal(r.finished.code, 'HPE_INVALID_EOF_STATE');
  common.equal(r.finished.bytesParsed, 0);
  common.equal(parse(REQUEST, ['GET / HTTP/1.1\r\n\r\n'], { finish: true }).finished, undefined);
})();

// An empty buffer is no end of input: it parses nothing, inside a message or between two.
(function() {
  var r = parse(REQUEST, ['POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\na', '', 'bc', '']);
  common.equal(r.result, 0);
  common.equal(r.messages.length, 1);
  common.equal(r.messages[0].body, 'abc');
  r = parse(RESPONSE, ['HTTP/1.1 200 OK\r\n\r\nuntil the end', '']);
  common.equal(r.result, 0);
  common.equal(r.messages.length, 0, 'a body read to the end goes on');
})();

// A head callback may declare the message bodiless (response to HEAD), or the rest of the
// bytes foreign (response to CONNECT).
(function() {
  var head = 'HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n';
  var r = parse(RESPONSE, [head + head + 'hello'], { onHeadersComplete: function() { return true; } });
  common.equal(r.messages.length, 2);
  common.equal(r.messages[1].body, '');
  common.ok(r.result instanceof Error, 'hello is no response');

  var tunnel = 'HTTP/1.1 200 Connection established\r\n\r\n';
  r = parse(RESPONSE, [tunnel + 'HTTP/1.1 500 Not A Response\r\n\r\n'],
            { onHeadersComplete: function() { return 2; } });
  common.equal(r.messages.length, 1);
  common.equal(r.result, tunnel.length);
})();

// An upgrade stops after the head; the count says where the new protocol starts.
(function() {
  var head = 'GET /ws HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n';
  var r = parse(REQUEST, [head + '\x00binary']);
  common.equal(r.messages.length, 1);
  common.equal(r.messages[0].info.upgrade, true);
  common.equal(r.result, head.length);
  head = 'CONNECT example.org:443 HTTP/1.1\r\n\r\n';
  r = parse(REQUEST, [head + 'tunnel']);
  common.equal(r.messages[0].method, 'CONNECT');
  common.equal(r.messages[0].url, 'example.org:443');
  common.equal(r.messages[0].info.upgrade, true);
  common.equal(r.result, head.length);
})();

// Exceptions in callbacks leave execute; the parser stops at once.
[HTTPParser.kOnHeaders, HTTPParser.kOnHeadersComplete, HTTPParser.kOnBody,
 HTTPParser.kOnMessageComplete].forEach(function(slot) {
  var parser = new HTTPParser(REQUEST);
  var calls = 0;
  parser[slot] = function() {
    calls++;
    throw new Error('slot ' + slot);
  };
  var text = 'POST / HTTP/1.1\r\n';
  for (var i = 0; i < 33; i++) text += 'H: v\r\n';
  text += 'Content-Length: 1\r\n\r\nx';
  common.throws(function() { parser.execute(new Buffer(text + text)); }, 'slot ' + slot);
  common.equal(calls, 1);
});

// Pausing from a callback stops the library after it; resuming lets it go on.
(function() {
  var parser = new HTTPParser(REQUEST);
  var urls = [];
  parser[HTTPParser.kOnHeadersComplete] = function(info) {
    if (urls.push(info.url) === 1) parser.pause();
  };
  var text = new Buffer('GET /1 HTTP/1.1\r\n\r\nGET /2 HTTP/1.1\r\n\r\n');
  var r = parser.execute(text);
  common.equal(r.code, 'HPE_PAUSED');
  common.deepEqual(urls, ['/1']);
  parser.resume();
  common.equal(parser.execute(text.slice(r.bytesParsed)), text.length - r.bytesParsed);
  common.deepEqual(urls, ['/1', '/2']);
})();

// reinitialize switches the type and forgets a broken message.
(function() {
  var parser = new HTTPParser(REQUEST);
  common.equal(parser.execute(new Buffer('HTTP/1.1 200 OK\r\n\r\n')).code, 'HPE_INVALID_METHOD');
  parser.reinitialize(RESPONSE);
  var status;
  parser[HTTPParser.kOnHeadersComplete] = function(info) { status = info.statusCode; };
  common.equal(parser.execute(new Buffer('HTTP/1.1 204 No Content\r\n\r\n')), 27);
  common.equal(status, 204);
})();

// close from inside a callback: the running call ends cleanly, later calls are refused.
(function() {
  var parser = new HTTPParser(REQUEST);
  var bodies = 0;
  parser[HTTPParser.kOnHeadersComplete] = function() { parser.close(); };
  parser[HTTPParser.kOnBody] = function() { bodies++; };
  parser.execute(new Buffer('POST / HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc'));
  common.equal(bodies, 0);
  common.throws(function() { parser.execute(new Buffer('x')); }, /Illegal invocation|not a/i);
  var other = new HTTPParser(RESPONSE);
  other.close();
  common.throws(function() { other.finish(); }, /Illegal invocation/);
})();

// Small typed arrays made by script are parsed in place too.
(function() {
  var bytes = new Uint8Array([71, 69, 84, 32, 47, 32, 72, 84, 84, 80, 47, 49, 46, 49, 13, 10, 13, 10]);
  var parser = new HTTPParser(REQUEST);
  var url;
  parser[HTTPParser.kOnHeadersComplete] = function(info) { url = info.url; };
  common.equal(parser.execute(bytes), 18);
  common.equal(url, '/');
})();

// A request without a body ends with its head: what the end's callback does, and what the
// head's callback returns or replaces, acts as it does for any other message.
(function() {
  var two = 'GET /1 HTTP/1.1\r\n\r\nGET /2 HTTP/1.1\r\n\r\n';
  var first = two.length / 2;
  function run(onHead, onEnd) {
    var parser = new HTTPParser(REQUEST);
    var seen = [];
    parser[HTTPParser.kOnHeadersComplete] = function(info) {
      seen.push('head ' + info.url);
      return onHead && onHead(parser, seen);
    };
    parser[HTTPParser.kOnMessageComplete] = function() {
      seen.push('end');
      if (onEnd) onEnd(parser, seen);
    };
    var result;
    try {
      result = parser.execute(new Buffer(two, 'binary'));
    } catch (e) {
      result = e;
    }
    return { parser: parser, seen: seen, result: result };
  }

  // Paused by the end's callback: the library stops after that message.
  var r = run(null, function(parser, seen) { if (seen.length === 2) parser.pause(); });
  common.equal(r.result.code, 'HPE_PAUSED');
  common.equal(r.result.bytesParsed, first);
  common.deepEqual(r.seen, ['head /1', 'end']);
  r.parser.resume();
  common.equal(r.parser.execute(new Buffer(two.slice(first))), first);
  common.deepEqual(r.seen, ['head /1', 'end', 'head /2', 'end']);

  // Paused by the head's callback: the end comes once the parser resumes.
  r = run(function(parser, seen) { if (seen.length === 1) parser.pause(); });
  common.equal(r.result.code, 'HPE_PAUSED');
  common.deepEqual(r.seen, ['head /1']);
  r.parser.resume();
  r.parser.execute(new Buffer(two.slice(r.result.bytesParsed)));
  common.deepEqual(r.seen, ['head /1', 'end', 'head /2', 'end']);

  // Paused and resumed again by the head's callback: nothing stops.
  r = run(function(parser) { parser.pause(); parser.resume(); });
  common.equal(r.result, two.length);
  common.deepEqual(r.seen, ['head /1', 'end', 'head /2', 'end']);

  // Closed by either callback, or an exception from the end's: nothing more happens.
  r = run(function(parser) { parser.close(); });
  common.deepEqual(r.seen, ['head /1']);
  r = run(null, function(parser) { parser.close(); });
  common.deepEqual(r.seen, ['head /1', 'end']);
  r = run(null, function() { throw new Error('end'); });
  common.equal(r.result.message, 'end');
  common.deepEqual(r.seen, ['head /1', 'end']);

  // The end's callback as it stands once the head's returns.
  r = run(function(parser, seen) {
    parser[HTTPParser.kOnMessageComplete] = function() { seen.push('other end'); };
  });
  common.deepEqual(r.seen, ['head /1', 'other end', 'head /2', 'other end']);
  r = run(function(parser) { parser[HTTPParser.kOnMessageComplete] = null; });
  common.equal(r.result, two.length);
  common.deepEqual(r.seen, ['head /1', 'head /2']);

  // Answers of the head's callback: 2 alone leaves HTTP after the message.
  [[true, two.length], [4, two.length], [5, two.length], ['x', two.length], [2, first]]
      .forEach(function(c) {
    r = run(function() { return c[0]; });
    common.equal(r.result, c[1], String(c[0]));
    common.equal(r.seen.slice(0, 2).join(), 'head /1,end', String(c[0]));
  });
})();
