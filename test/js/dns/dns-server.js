// A small DNS server for the resolver tests, over dgram on a loopback address of its own.
//
// The resolver always talks to port 53, so each server takes a random address in 127.0.0.0/8:
// tests running at the same time never meet. `zone` maps a lower-case name to either a list
// of records, [{ type: 'A', data: '192.0.2.1' }, ...], or a behaviour:
//   { rcode: N }        an answer with response code N and no records
//   { drop: true }      no answer at all
//   { truncated: true } the answer with the truncation bit set and no records
//   { hold: [records] } these records, answered only when `release()` is called; each held
//                       query calls `onheld()` when it is set
// A list of records with a `cut` of N is answered without the answer's last N bytes.
// Names not in the zone get NXDOMAIN; a name without records of the queried type gets an
// empty answer. Every query is recorded in `queries` as 'name TYPE'.
'use strict';
var dgram = require('dgram');

var TYPES = { A: 1, NS: 2, CNAME: 5, SOA: 6, PTR: 12, MX: 15, TXT: 16, AAAA: 28, SRV: 33,
              NAPTR: 35 };
var TYPE_NAMES = {};
Object.keys(TYPES).forEach(function(name) { TYPE_NAMES[TYPES[name]] = name; });

function u16(n) { return [(n >> 8) & 0xff, n & 0xff]; }
function u32(n) { return [(n >>> 24) & 0xff, (n >>> 16) & 0xff, (n >>> 8) & 0xff, n & 0xff]; }

function encodeName(name) {
  var bytes = [];
  name.split('.').forEach(function(label) {
    if (!label) return;
    var b = new Buffer(label);
    bytes.push(b.length);
    for (var i = 0; i < b.length; i++) bytes.push(b[i]);
  });
  bytes.push(0);
  return bytes;
}

function charString(text) {
  var b = new Buffer(text);
  return [b.length].concat(Array.prototype.slice.call(b));
}

function ipv6Bytes(text) {
  var halves = text.split('::');
  var head = halves[0] ? halves[0].split(':') : [];
  var tail = halves.length > 1 && halves[1] ? halves[1].split(':') : [];
  var groups = head.concat(new Array(8 - head.length - tail.length + 1).join('0').split(''), tail);
  var bytes = [];
  groups.forEach(function(g) { bytes = bytes.concat(u16(parseInt(g, 16))); });
  return bytes;
}

function recordData(r) {
  var d = r.data;
  switch (r.type) {
    case 'A': return d.split('.').map(Number);
    case 'AAAA': return ipv6Bytes(d);
    case 'CNAME': case 'NS': case 'PTR': return encodeName(d);
    case 'MX': return u16(d.priority).concat(encodeName(d.exchange));
    case 'TXT': return [].concat.apply([], d.map(charString));
    case 'SRV':
      return u16(d.priority).concat(u16(d.weight), u16(d.port), encodeName(d.name));
    case 'NAPTR':
      return u16(d.order).concat(u16(d.preference), charString(d.flags), charString(d.service),
                                 charString(d.regexp), encodeName(d.replacement));
    case 'SOA':
      return encodeName(d.nsname).concat(encodeName(d.hostmaster), u32(d.serial),
                                         u32(d.refresh), u32(d.retry), u32(d.expire),
                                         u32(d.minttl));
  }
  throw new Error('no such record type: ' + r.type);
}

// The question of a query: its name, type and where it ends.
function parseQuestion(msg) {
  var labels = [];
  var at = 12;
  while (msg[at] !== 0) {
    labels.push(msg.toString('ascii', at + 1, at + 1 + msg[at]));
    at += 1 + msg[at];
  }
  at += 1;
  return { name: labels.join('.'), type: msg.readUInt16BE(at), end: at + 4 };
}

function answer(msg, entry) {
  var q = parseQuestion(msg);
  var records = [];
  var rcode = 0;
  var tc = 0;
  if (entry === undefined) {
    rcode = 3;
  } else if (entry.rcode !== undefined) {
    rcode = entry.rcode;
  } else if (entry.truncated) {
    tc = 1;
  } else if (Array.isArray(entry) || entry.hold) {
    records = (entry.hold || entry).filter(function(r) {
      return TYPES[r.type] === q.type || r.type === 'CNAME';
    });
  }
  var head = u16(msg.readUInt16BE(0)).concat(
      [0x84 | (tc << 1) | (msg[2] & 1), 0x80 | rcode], u16(1), u16(records.length), u16(0),
      u16(0));
  var bytes = head.concat(Array.prototype.slice.call(msg.slice(12, q.end)));
  records.forEach(function(r) {
    var data = recordData(r);
    bytes = bytes.concat(encodeName(r.name || q.name), u16(TYPES[r.type]), u16(1), u32(300),
                         u16(data.length), data);
  });
  var out = new Buffer(bytes);
  return entry && entry.cut !== undefined ? out.slice(0, out.length - entry.cut) : out;
}

// Starts a server for `zone`; callback(server) once it listens on `server.address`.
exports.start = function(zone, callback) {
  var socket = dgram.createSocket('udp4');
  var server = { queries: [], socket: socket, address: null };
  var held = [];
  server.close = function() { socket.close(); };
  server.release = function() {
    held.splice(0).forEach(function(send) { send(); });
  };

  socket.on('message', function(msg, rinfo) {
    var q = parseQuestion(msg);
    var name = q.name.toLowerCase();
    server.queries.push(name + ' ' + (TYPE_NAMES[q.type] || q.type));
    var entry = Object.prototype.hasOwnProperty.call(zone, name) ? zone[name] : undefined;
    if (entry && entry.drop) return;
    var reply = answer(msg, entry);
    function send() {
      socket.send(reply, 0, reply.length, rinfo.port, rinfo.address);
    }
    if (!entry || !entry.hold) return send();
    held.push(send);
    if (server.onheld) server.onheld();
  });

  socket.on('listening', function() {
    socket.removeAllListeners('error');
    server.address = socket.address().address;
    callback(server);
  });
  function tryBind() {
    var address = [127, 1 + Math.floor(Math.random() * 254), 1 + Math.floor(Math.random() * 254),
                   1 + Math.floor(Math.random() * 254)].join('.');
    socket.once('error', function(err) {
      if (err.code !== 'EADDRINUSE') throw err;
      tryBind();
    });
    socket.bind(53, address);
  }
  tryBind();
};

exports.TYPES = TYPES;
