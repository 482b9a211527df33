var common = require('../../common');

// Versions, features and fixed properties.
common.equal(process.version, 'v0.12.2');
common.equal(process.versions.kesh, '0.12.2');
common.equal(process.versions.modules, '14');
common.ok(/^\d+\.\d+/.test(process.versions.v8), 'engine version ' + process.versions.v8);
common.ok(/^\d+\.\d+\.\d+/.test(process.versions.uv), 'uv version');
common.deepEqual(Object.keys(process.versions),
                 ['http_parser', 'kesh', 'v8', 'uv', 'zlib', 'modules', 'openssl']);
common.equal(process.features.debug, false);
common.equal(process.features.uv, true);
common.equal(process.platform, 'linux');
common.ok(process.arch === 'x64' || process.arch === 'ia32');
process.version = 'changed';
common.equal(process.version, 'v0.12.2', 'version is read-only');
common.equal(typeof process.pid, 'number');
common.ok(/\/kesh$/.test(process.execPath), process.execPath);
common.equal(typeof process.config, 'object');
common.ok(process.config.variables && process.config.target_defaults, 'config shape');

// title is a live accessor
var title = process.title;
common.equal(typeof title, 'string');
process.title = 'kesh-test-title';
common.equal(process.title, 'kesh-test-title');

// binding: cache, errors, load list
common.equal(process.binding('uv'), process.binding('uv'));
var before = process.moduleLoadList.length;
common.throws(function() { process.binding('no_such_thing'); }, 'No such module: no_such_thing');
common.throws(function() { process.binding('no_such_thing'); }, 'No such module: no_such_thing');
common.equal(process.moduleLoadList.length, before + 2);
common.equal(process.moduleLoadList[before], 'Binding no_such_thing');
common.throws(function() { process._linkedBinding('nothing'); },
              'No such module was linked: nothing');

var natives = process.binding('natives');
common.ok(!natives.hasOwnProperty('kesh'), 'the bootstrap is not a native module');
common.ok(natives.hasOwnProperty('module') && natives.hasOwnProperty('events'));
common.equal(typeof natives.util, 'string');
// Sources are made on first read and are the library's files as they are.
common.equal(natives.path, require('fs').readFileSync(require('path').join(common.testDir, '../lib/path.js'), 'utf8'));
common.equal(natives.path, natives.path);
common.ok(Object.keys(natives).indexOf('zlib') >= 0 && Object.keys(natives).indexOf('kesh') < 0);

// cwd and chdir
var cwd = process.cwd();
process.chdir('/');
common.equal(process.cwd(), '/');
process.chdir(cwd);
common.equal(process.cwd(), cwd);
common.throws(function() { process.chdir(); }, 'Bad argument.');
var e = common.throws(function() { process.chdir('/no/such/dir'); }, /^ENOENT, /);
common.equal(e.code, 'ENOENT');
common.equal(e.errno, -2);
common.equal(e.syscall, 'uv_chdir');

// umask
var old = process.umask();
common.equal(process.umask('022'), old);
common.equal(process.umask(), 18);
common.throws(function() { process.umask('0o22'); }, 'invalid octal string', TypeError);
common.throws(function() { process.umask({}); },
              'argument must be an integer or octal string.', TypeError);
process.umask(old);

// hrtime
var t = process.hrtime();
common.ok(Array.isArray(t) && t.length === 2 && t[1] < 1e9);
var d = process.hrtime([0, 0]);
common.ok(d[0] >= t[0]);
var diff = process.hrtime(t);
common.ok(diff[0] < 5, 'small difference');
common.throws(function() { process.hrtime(1); },
              'process.hrtime() only accepts an Array tuple.', TypeError);

// uptime, memoryUsage
common.ok(process.uptime() >= 0 && process.uptime() < 60);
var mem = process.memoryUsage();
common.deepEqual(Object.keys(mem), ['rss', 'heapTotal', 'heapUsed']);
common.ok(mem.rss > 0 && mem.heapTotal >= mem.heapUsed && mem.heapUsed > 0);

// ids
common.equal(typeof process.getuid(), 'number');
common.equal(typeof process.getgid(), 'number');
common.ok(process.getgroups().indexOf(process.getgid()) !== -1 || process.getgroups().length > 0);
common.throws(function() { process.setuid({}); },
              'setuid argument must be a number or a string', TypeError);
common.throws(function() { process.setgid(null); },
              'setgid argument must be a number or a string', TypeError);
common.throws(function() { process.setuid('no-such-user-kesh'); }, 'setuid user id does not exist');
common.throws(function() { process.setgid('no-such-group-kesh'); },
              'setgid group id does not exist');
common.throws(function() { process.setgroups(1); }, 'argument 1 must be an array', TypeError);
common.throws(function() { process.setgroups(['no-such-group-kesh']); }, 'group name not found');
common.throws(function() { process.initgroups({}, 1); },
              'argument 1 must be a number or a string', TypeError);
common.throws(function() { process.initgroups('root', {}); },
              'argument 2 must be a number or a string', TypeError);
common.throws(function() { process.initgroups('no-such-user-kesh', 0); },
              'initgroups user not found');

// kill
common.throws(function() { process.kill(1.5); }, 'invalid pid', TypeError);
common.throws(function() { process.kill(process.pid, 'SIGNOPE'); }, 'Unknown signal: SIGNOPE');
common.throws(function() { process.kill(process.pid, 'hasOwnProperty'); },
              'Unknown signal: hasOwnProperty');
common.equal(process.kill(process.pid, 0), true);
e = common.throws(function() { process.kill(2147483000, 0); }, 'kill ESRCH');
common.equal(e.code, 'ESRCH');
common.equal(e.errno, 'ESRCH');
common.equal(e.syscall, 'kill');
common.throws(function() { process._kill(1); }, 'Bad argument.');
common.throws(function() { process._debugProcess(); }, 'Invalid number of arguments.');

// dlopen argument check
common.throws(function() { process.dlopen({}); }, 'process.dlopen takes exactly 2 arguments.');

// _rawDebug formats
common.equal(typeof process._rawDebug, 'function');
