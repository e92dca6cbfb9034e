// The program's side of the page, inside the module: the page hands in its keys, the
// console pane, the canvas and the environment; the files the run wrote are read back.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (const name of ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_']) ENV[name] = undefined;
  Object.assign(ENV, Module['viereckEnvironment'] || {});
  FS.mkdir('/lauf');
  FS.chdir('/lauf');
});
// Every file the run created, by path, as bytes (the plot file the user named).
Module['viereckFiles'] = function () {
  const found = [];
  const visit = (folder) => {
    for (const name of FS.readdir(folder)) {
      if (name === '.' || name === '..') continue;
      const path = folder === '/' ? '/' + name : folder + '/' + name;
      if (path === '/dev' || path === '/proc') continue;
      const node = FS.stat(path);
      if (FS.isDir(node.mode)) visit(path);
      else if (FS.isFile(node.mode)) found.push({ path: path, bytes: FS.readFile(path) });
    }
  };
  visit('/');
  return found;
};
