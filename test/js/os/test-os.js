var common = require('../../common');
var os = require('os');
var binding = process.binding('os');

common.equal(os.endianness(), 'LE');
common.equal(os.type(), 'Linux');
common.equal(os.platform(), process.platform);
common.equal(os.arch(), process.arch);
common.equal(os.EOL, '\n');
common.equal(os.tmpDir, os.tmpdir);
common.equal(os.hostname, binding.getHostname);

var hostname = os.hostname();
common.ok(typeof hostname === 'string' && hostname.length > 0 && hostname.length <= 64, hostname);
common.ok(/^\d+\.\d+/.test(os.release()), os.release());
common.ok(os.uptime() > 0);

var load = os.loadavg();
common.equal(load.length, 3);
load.forEach(function(l) { common.ok(typeof l === 'number' && l >= 0, 'load ' + l); });

var total = os.totalmem();
var free = os.freemem();
common.ok(total > 0 && free > 0 && free <= total, free + ' of ' + total);

var cpus = os.cpus();
common.ok(Array.isArray(cpus) && cpus.length > 0);
cpus.forEach(function(cpu) {
  common.deepEqual(Object.keys(cpu), ['model', 'speed', 'times']);
  common.equal(typeof cpu.model, 'string');
  common.equal(typeof cpu.speed, 'number');
  common.deepEqual(Object.keys(cpu.times), ['user', 'nice', 'sys', 'idle', 'irq']);
  Object.keys(cpu.times).forEach(function(k) {
    common.ok(typeof cpu.times[k] === 'number' && cpu.times[k] >= 0, k);
  });
});

// Interfaces: only IPv6 addresses carry a scope id; the loop-back one is internal.
var interfaces = os.networkInterfaces();
var sawInternal = false;
Object.keys(interfaces).forEach(function(name) {
  common.ok(Array.isArray(interfaces[name]) && interfaces[name].length > 0, name);
  interfaces[name].forEach(function(a) {
    var keys = a.family === 'IPv6' ?
        ['address', 'netmask', 'family', 'mac', 'scopeid', 'internal'] :
        ['address', 'netmask', 'family', 'mac', 'internal'];
    common.deepEqual(Object.keys(a), keys, name);
    common.ok(a.family === 'IPv4' || a.family === 'IPv6', a.family);
    common.ok(/^([0-9a-f]{2}:){5}[0-9a-f]{2}$/.test(a.mac), a.mac);
    if (a.family === 'IPv4') common.ok(/^\d+\.\d+\.\d+\.\d+$/.test(a.address), a.address);
    if (a.address === '127.0.0.1') {
      common.equal(a.internal, true);
      common.equal(a.netmask, '255.0.0.0');
      sawInternal = true;
    }
  });
});
common.ok(sawInternal, 'the loop-back interface is listed');

// tmpdir: the first variable that is set and not empty.
var saved = { TMPDIR: process.env.TMPDIR, TMP: process.env.TMP, TEMP: process.env.TEMP };
function setEnv(values) {
  Object.keys(values).forEach(function(k) {
    if (values[k] === undefined) delete process.env[k];
    else process.env[k] = values[k];
  });
}
try {
  var cases = [
    [{ TMPDIR: '/a', TMP: '/b', TEMP: '/c' }, '/a'],
    [{ TMPDIR: '', TMP: '/b', TEMP: '/c' }, '/b'],
    [{ TMPDIR: undefined, TMP: '', TEMP: '/c' }, '/c'],
    [{ TMPDIR: '', TMP: undefined, TEMP: '' }, '/tmp']
  ];
  cases.forEach(function(c) {
    setEnv(c[0]);
    common.equal(os.tmpdir(), c[1], JSON.stringify(c[0]));
  });
} finally {
  setEnv(saved);
}

// The deprecated name prints its notice on the first call only.
var written = '';
var write = process.stderr.write;
process.stderr.write = function(s) { written += s; return true; };
try {
  common.deepEqual(Object.keys(os.getNetworkInterfaces()), Object.keys(interfaces));
  os.getNetworkInterfaces();
} finally {
  process.stderr.write = write;
}
common.equal(written, 'getNetworkInterfaces is now called `os.networkInterfaces`.\n');
