// exec and execFile: the shell, collected output, failed commands, the output limit and the
// time limit.
'use strict';
var common = require('../../common');
var cp = require('child_process');

cp.exec('echo $((6 * 7)) | tr 4 x; echo err >&2', common.mustCall(function(err, stdout, stderr) {
  common.equal(err, null);
  common.equal(stdout, 'x2\n');
  common.equal(stderr, 'err\n');
}));

cp.exec('echo oops >&2; exit 2', common.mustCall(function(err, stdout, stderr) {
  common.ok(err instanceof Error);
  common.equal(err.message, 'Command failed: /bin/sh -c echo oops >&2; exit 2\noops\n');
  common.equal(err.code, 2);
  common.equal(err.killed, false);
  common.equal(err.signal, null);
  common.equal(err.cmd, '/bin/sh -c echo oops >&2; exit 2');
  common.equal(stderr, 'oops\n');
}));

cp.execFile('sleep', ['10'], { timeout: 50 }, common.mustCall(function(err) {
  common.equal(err.killed, true);
  common.equal(err.signal, 'SIGTERM');
  common.equal(err.code, null);
}));

// 300 KiB with the default limit of 200 KiB; the same on standard error.
[
  ['head -c 307200 /dev/zero', 'stdout maxBuffer exceeded.'],
  ['head -c 307200 /dev/zero >&2', 'stderr maxBuffer exceeded.']
].forEach(function(c) {
  cp.exec(c[0], common.mustCall(function(err, stdout, stderr) {
    common.equal(err.message, c[1]);
    common.ok(stdout.length + stderr.length <= 200 * 1024);
  }));
});

// The limit counts characters when decoding, bytes otherwise.
cp.exec('printf "\\303\\251\\303\\251"', { maxBuffer: 2 }, common.mustCall(function(err, stdout) {
  common.equal(err, null);
  common.equal(stdout, '\u00e9\u00e9');
}));
cp.exec('printf "\\303\\251\\303\\251"', { maxBuffer: 2, encoding: 'buffer' }, common.mustCall(function(err, stdout) {
  common.equal(err.message, 'stdout maxBuffer exceeded.');
}));

cp.execFile('printf', ['\\001\\377'], { encoding: 'buffer' }, common.mustCall(function(err, stdout, stderr) {
  common.equal(err, null);
  common.ok(Buffer.isBuffer(stdout) && Buffer.isBuffer(stderr));
  common.deepEqual(Array.prototype.slice.call(stdout), [1, 255]);
}));

cp.exec('echo "$PWD $ONLY"', { cwd: '/', env: { ONLY: 'mine' } }, common.mustCall(function(err, stdout) {
  common.equal(stdout, '/ mine\n');
}));

// Positional arguments may be left out or null.
cp.execFile('echo', null, null, common.mustCall(function(err, stdout) {
  common.equal(stdout, '\n');
}));
cp.execFile('echo', { encoding: 'utf8' }, common.mustCall(function(err, stdout) {
  common.equal(stdout, '\n');
}));
common.throws(function() { cp.execFile('echo', 5); }, 'Incorrect value of args option', TypeError);

cp.execFile('kesh-no-such-program', common.mustCall(function(err, stdout, stderr) {
  common.equal(err.code, 'ENOENT');
  common.equal(err.cmd, 'kesh-no-such-program');
  common.equal(stdout, '');
}));

// A kill signal the child cannot be sent ends the run with that error.
var sleeper = cp.execFile('sleep', ['10'], { timeout: 10, killSignal: 'SIGNOPE' }, common.mustCall(function(err) {
  common.equal(err.message, 'Unknown signal: SIGNOPE');
  sleeper.kill('SIGKILL');
}));
