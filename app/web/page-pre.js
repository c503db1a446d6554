// The page host's side in JavaScript, run inside the program's module.
//
// Saves: the data folder /data is kept in the browser's IndexedDB. It is read back before the
// program starts, and written back after every change the preferences make; a write asked for
// while one is under way follows it, so none is lost and two never overlap. A browser that
// refuses (storage full, private browsing) is told of in the console, and the game plays on
// with what it has in memory.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  try {
    FS.mount(IDBFS, {}, '/data');
  } catch (e) {
    console.warn('bridgewood: saves stay in memory only: ' + e);
    return;
  }
  addRunDependency('bridgewood-saves');
  FS.syncfs(true, function (err) {
    if (err) console.warn('bridgewood: the saved game could not be read back: ' + err);
    removeRunDependency('bridgewood-saves');
  });
});

(function () {
  var writing = false;
  var again = false;
  Module['bridgewoodWriteBack'] = function writeBack() {
    if (writing) {
      again = true;
      return;
    }
    writing = true;
    FS.syncfs(false, function (err) {
      writing = false;
      if (err) console.warn('bridgewood: the browser did not keep the save: ' + err);
      if (again) {
        again = false;
        writeBack();
      }
    });
  };
})();

// What the program tells the page: 'playing' once the first frame is on its way, 'failed' with
// a message for the player. The page sets its own handler before the program loads.
Module['bridgewoodState'] = Module['bridgewoodState'] || function () {};
