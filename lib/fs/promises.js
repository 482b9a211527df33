'use strict';

// The promise forms of the file-system calls.
module.exports = require('fs').promises;
