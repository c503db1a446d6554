// The host under node: the program reads the environment it was started in (HOME,
// XDG_DATA_HOME), as the desktop program does, instead of Emscripten's stand-in values; and its
// WebAssembly is read from beside this file, since node 20's fetch takes no file paths.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  Object.assign(ENV, process.env);
});
Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
