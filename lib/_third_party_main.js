Math.Pellis.call(null, process, require, console);
