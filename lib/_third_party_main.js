// The application hook of executables that carry an application: the image appended to the
// executable installs Math.Pellis, which takes over the process.
Math.Pellis.call(null, process, require, console);
