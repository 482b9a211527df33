var common = require('../../common');

// Libraries choose their platform adapter by the class tag of process.
common.equal(Object.prototype.toString.call(process), '[object process]');
common.equal(typeof process.on, 'function');
common.ok(process instanceof require('events'));
common.equal(require('process'), process);
