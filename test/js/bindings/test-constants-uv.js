var common = require('../../common');

var c = process.binding('constants');
common.equal(c.SIGTERM, 15);
common.equal(c.ENOENT, 2);
common.equal(c.O_CREAT | c.O_EXCL, 0x40 | 0x80);
common.equal(c.SIGKILL, 9);
common.equal(c.S_IFMT, 0xf000);
common.equal(typeof c.SSL_OP_ALL, 'number');
common.equal(c.NPN_ENABLED, 1);
common.equal(typeof c.UV_UDP_REUSEADDR, 'number');
c.SIGTERM = 1;
common.equal(c.SIGTERM, 15, 'read-only');
common.equal(delete c.SIGTERM, false, 'permanent');
common.ok(Object.keys(c).indexOf('E2BIG') === 0, 'errno numbers first');
common.ok(require('constants') === c, 'the constants module is the binding object');
common.equal(require('constants').O_WRONLY, 1);

var uv = process.binding('uv');
common.equal(uv.errname(-4095), 'EOF');
common.equal(uv.errname(-2), 'ENOENT');
common.equal(uv.UV_EOF, -4095);
common.equal(uv.UV_EADDRINUSE, -98);
common.equal(uv.UV_EAI_NONAME, -3008);
common.throws(function() { uv.errname(0); }, 'err >= 0');
common.throws(function() { uv.errname(5); }, 'err >= 0');

var aw = process.binding('async_wrap');
common.equal(aw.Providers.NONE, 0);
common.equal(aw.Providers.TCPWRAP, 15);
common.equal(aw.Providers.ZLIB, 21);
common.equal(Object.keys(aw.Providers).length, 22);
