'use strict';

// The old name of the utility module.
module.exports = require('util');
