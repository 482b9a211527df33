// Owner ids and device numbers at or above 2^31 reach Stats as the positive numbers they are
// (user namespaces map ids that high; device numbers of large minor numbers get there too), in
// the synchronous and asynchronous forms alike.
var common = require('../../common');
var scratch = require('./scratch');
var fs = require('fs');
var spawnSync = require('child_process').spawnSync;

if (process.getuid() !== 0) {
  console.log('skipped: changing a file\'s owner to 3000000000 and making a device file need root');
  return;
}

var file = scratch.file('owned');
fs.writeFileSync(file, 'x');
fs.chownSync(file, 3000000000, 3000000001);

// A character device with minor number 2^19: its st_rdev is 2^31 + 256.
var device = scratch.file('device');
var made = spawnSync('mknod', [device, 'c', '1', String(1 << 19)]);
common.equal(made.status, 0, 'mknod: ' + made.stderr);

function check(what, owned, device) {
  common.equal(owned.uid, 3000000000, what + ' uid');
  common.equal(owned.gid, 3000000001, what + ' gid');
  common.equal(device.rdev, 2147483904, what + ' rdev');
  common.ok(owned.dev >= 0 && owned.blksize > 0, what + ' dev and blksize are positive');
}

check('statSync', fs.statSync(file), fs.statSync(device));
fs.stat(file, common.mustCall(function(err, owned) {
  common.equal(err, null);
  fs.lstat(device, common.mustCall(function(err, device) {
    common.equal(err, null);
    check('stat', owned, device);
  }));
}));
