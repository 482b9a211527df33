// The platform's numeric constants (error and signal numbers, open flags, mode bits, OpenSSL
// values) as the native binding provides them.
module.exports = process.binding('constants');
