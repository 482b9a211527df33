// Synchronous runs: input, output of every pipe, limits, signals, and the result and errors
// that describe them.
'use strict';
var common = require('../../common');
var cp = require('child_process');

// Output of every pipe, input on descriptor 0 and on a higher one, exit status.
var r = cp.spawnSync('sh', ['-c', 'cat; echo err >&2; cat <&3 >&4; exit 3'], {
  input: 'in0',
  stdio: ['pipe', 'pipe', 'pipe', new Buffer('in3'), 'pipe'],
  encoding: 'utf8'
});
common.equal(r.error, undefined);
common.equal(r.status, 3);
common.equal(r.signal, null);
common.ok(r.pid > 0);
common.deepEqual(r.output, [null, 'in0', 'err\n', null, 'in3']);
common.equal(r.stdout, 'in0');
common.equal(r.stderr, 'err\n');
common.equal(r.file, 'sh');
common.deepEqual(r.args, ['sh', '-c', 'cat; echo err >&2; cat <&3 >&4; exit 3']);

// Without an encoding the output is Buffers.
r = cp.spawnSync('printf', ['\\001\\377']);
common.ok(Buffer.isBuffer(r.stdout));
common.deepEqual(Array.prototype.slice.call(r.stdout), [1, 255]);

// 16 MB on standard output and standard error at the same time: no deadlock, nothing lost.
var size = 16 << 20;
r = cp.spawnSync('sh', ['-c', 'head -c ' + size + ' /dev/zero & head -c ' + size + ' /dev/zero >&2; wait']);
common.equal(r.status, 0);
common.equal(r.stdout.length, size);
common.equal(r.stderr.length, size);

// Options, environment and working directory reach the child; the caller's options object
// is left as it was and serves a second run.
var options = { cwd: '/', env: { ONLY: 'this' }, encoding: 'utf8' };
for (var run = 0; run < 2; run++) {
  r = cp.spawnSync('sh', ['-c', 'pwd; echo "$ONLY ${HOME-unset}"'], options);
  common.equal(r.stdout, '/\nthis unset\n');
}
common.deepEqual(Object.keys(options), ['cwd', 'env', 'encoding']);

// Runs that fail, each with its error, status, signal and output.
[
  { name: 'missing program', file: 'kesh-no-such-program', args: [],
    error: 'ENOENT', status: null, signal: null, stdout: null },
  // Limits long enough for a shell on a loaded machine to get as far as its sleep.
  { name: 'time limit', file: 'sh', args: ['-c', 'echo before; exec sleep 10'],
    options: { timeout: 1000 }, error: 'ETIMEDOUT', status: null, signal: 'SIGTERM',
    stdout: 'before\n' },
  { name: 'own kill signal', file: 'sh', args: ['-c', 'exec sleep 10'],
    options: { timeout: 50, killSignal: 'SIGKILL' }, error: 'ETIMEDOUT', status: null,
    signal: 'SIGKILL', stdout: '' },
  // The limit counts both pipes together.
  { name: 'output limit', file: 'sh', args: ['-c', 'echo 123456789; echo 123456789 >&2; exec sleep 10'],
    options: { maxBuffer: 10 }, error: 'ENOBUFS', status: null, signal: 'SIGTERM' },
  // The child is gone, its child holds the pipe: nothing to signal, the pipes are closed.
  { name: 'grandchild holds the pipe', file: 'sh', args: ['-c', '(sleep 3; echo late) & echo early'],
    options: { timeout: 1000 }, error: 'ETIMEDOUT', status: 0, signal: null, stdout: 'early\n' },
  { name: 'no kill signal', file: 'true', args: [], options: { killSignal: 0 },
    error: 'EINVAL', status: null, signal: null, stdout: null },
  { name: 'ended by a signal', file: 'sh', args: ['-c', 'echo dying; kill -9 $$'],
    error: undefined, status: null, signal: 'SIGKILL', stdout: 'dying\n' }
].forEach(function(c) {
  var opts = c.options || {};
  opts.encoding = 'utf8';
  var r = cp.spawnSync(c.file, c.args, opts);
  common.equal(r.error && r.error.code, c.error, c.name + ': error');
  if (c.error) {
    common.equal(r.error.syscall, 'spawnSync', c.name);
    common.equal(r.error.message, 'spawnSync ' + c.error, c.name);
  }
  common.equal(r.status, c.status, c.name + ': status');
  common.equal(r.signal, c.signal, c.name + ': signal');
  if ('stdout' in c) common.equal(r.stdout, c.stdout, c.name + ': stdout');
  common.equal(r.output === null, c.stdout === null, c.name + ': output');
});

// Bad arguments throw before anything runs.
[
  [function() { cp.spawnSync('true', 'x'); }, 'Incorrect value of args option', TypeError],
  [function() { cp.spawnSync('true', [], 'x'); }, 'options argument must be an object', TypeError],
  [function() { cp.spawnSync('true', { stdio: 'bogus' }); }, 'Incorrect value of stdio option: bogus', TypeError],
  [function() { cp.spawnSync('true', { stdio: 7 }); }, 'Incorrect value of stdio option: 7', TypeError],
  [function() { cp.spawnSync('true', { stdio: ['pipe', 'ipc'] }); }, 'You cannot use IPC with synchronous forks', Error],
  [function() { cp.spawnSync('true', { stdio: [{}] }); }, 'Incorrect value for stdio stream: {}', TypeError],
  [function() { cp.spawnSync('true', { input: 5 }); }, 'stdio[0] should be Buffer or string not number', TypeError],
  [function() { cp.spawnSync('true', { killSignal: 'SIGNOPE' }); }, 'Unknown signal: SIGNOPE', Error]
].forEach(function(c) {
  common.throws(c[0], c[1], c[2]);
});

// A detached child leads a session of its own; ids are set when we may set them.
r = cp.spawnSync('sh', ['-c', 'cut -d" " -f6 /proc/$$/stat'], { detached: true, encoding: 'utf8' });
common.equal(+r.stdout, r.pid);
if (process.getuid() === 0) {
  r = cp.spawnSync('sh', ['-c', 'echo $(id -u) $(id -g)'], { uid: 65534, gid: 65534, encoding: 'utf8' });
  common.equal(r.stdout, '65534 65534\n');
}
