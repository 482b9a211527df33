'use strict';

// The process object, for code that requires it rather than using the global.
module.exports = process;
