'use strict';

// Facts about the host: the os binding and the temporary folder.

var binding = process.binding('os');
var util = require('util');
var isWindows = process.platform === 'win32';

exports.endianness = binding.getEndianness;
exports.hostname = binding.getHostname;
exports.loadavg = binding.getLoadAvg;
exports.uptime = binding.getUptime;
exports.freemem = binding.getFreeMem;
exports.totalmem = binding.getTotalMem;
exports.cpus = binding.getCPUs;
exports.type = binding.getOSType;
exports.release = binding.getOSRelease;
exports.networkInterfaces = binding.getInterfaceAddresses;

exports.arch = function() {
  return process.arch;
};

exports.platform = function() {
  return process.platform;
};

// The first variable that is set and not empty wins.
exports.tmpdir = function() {
  if (isWindows) {
    return process.env.TEMP ||
           process.env.TMP ||
           (process.env.SystemRoot || process.env.windir) + '\\temp';
  }
  return process.env.TMPDIR ||
         process.env.TMP ||
         process.env.TEMP ||
         '/tmp';
};

exports.tmpDir = exports.tmpdir;

exports.getNetworkInterfaces = util.deprecate(function() {
  return exports.networkInterfaces();
}, 'getNetworkInterfaces is now called `os.networkInterfaces`.');

exports.EOL = isWindows ? '\r\n' : '\n';

exports.homedir = binding.getHomeDirectory;

// userInfo ([{encoding}]): the effective user's passwd entry; names as buffers with the
// encoding 'buffer'.
exports.userInfo = function(options) {
  var info = binding.getUserInfo();
  var encoding = typeof options === 'string' ? options : options && options.encoding;
  if (encoding === 'buffer') {
    ['username', 'homedir', 'shell'].forEach(function(key) {
      if (info[key] !== null)
        info[key] = new Buffer(info[key]);
    });
  }
  return info;
};

// The numbers of signals and error codes by name, and the scheduling priorities.
var constants = process.binding('constants');
function namesLike(pattern) {
  var out = {};
  Object.keys(constants).forEach(function(name) {
    if (pattern.test(name))
      out[name] = constants[name];
  });
  return Object.freeze(out);
}
exports.constants = Object.freeze({
  signals: namesLike(/^SIG[A-Z0-9]+$/),
  errno: namesLike(/^E[A-Z0-9]+$/),
  priority: Object.freeze({
    PRIORITY_LOW: 19,
    PRIORITY_BELOW_NORMAL: 10,
    PRIORITY_NORMAL: 0,
    PRIORITY_ABOVE_NORMAL: -7,
    PRIORITY_HIGH: -14,
    PRIORITY_HIGHEST: -20
  })
});
