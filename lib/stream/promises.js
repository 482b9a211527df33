'use strict';

// The promise forms of finished and pipeline.
module.exports = require('stream').promises;
