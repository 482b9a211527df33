'use strict';

// The promise forms of the timers.
module.exports = require('timers').promises;
