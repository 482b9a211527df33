// homedir, userInfo and the constants tables.
var common = require('../../common');
var os = require('os');
var execFileSync = require('child_process').execFileSync;

var info = os.userInfo();
common.equal(info.uid, process.getuid());
common.equal(info.gid, process.getgid());
common.equal(info.username, execFileSync('id', ['-un']).toString().trim());
common.equal(typeof info.homedir, 'string');
common.ok(info.shell === null || typeof info.shell === 'string', 'a shell or null');
var raw = os.userInfo({ encoding: 'buffer' });
common.ok(Buffer.isBuffer(raw.username) && raw.username.toString() === info.username,
          'names as buffers');

// HOME first; without it the passwd entry's directory.
if (process.env.HOME)
  common.equal(os.homedir(), process.env.HOME);
var env = Object.assign({}, process.env);
delete env.HOME;
var withoutHome = execFileSync(process.env.KESH_TEST_BINARY || process.execPath,
                               ['-e', 'console.log(require("os").homedir())'], { env: env });
common.equal(withoutHome.toString().trim(), info.homedir);
env.HOME = '/some/where';
common.equal(execFileSync(process.env.KESH_TEST_BINARY || process.execPath,
                          ['-e', 'console.log(require("os").homedir())'], { env: env })
             .toString().trim(), '/some/where');

[['signals', 'SIGTERM', 15], ['signals', 'SIGKILL', 9], ['signals', 'SIGHUP', 1],
 ['errno', 'ENOENT', 2], ['errno', 'EACCES', 13], ['errno', 'EADDRINUSE', 98],
 ['priority', 'PRIORITY_HIGHEST', -20], ['priority', 'PRIORITY_LOW', 19]].forEach(function(c) {
  common.equal(os.constants[c[0]][c[1]], c[2], c[1]);
});
common.ok(Object.keys(os.constants.signals).every(function(n) { return /^SIG/.test(n); }));
common.ok(Object.keys(os.constants.errno).every(function(n) { return /^E[A-Z0-9]+$/.test(n); }));
common.ok(Object.isFrozen(os.constants.signals), 'read-only');
common.equal(os.EOL, '\n');
