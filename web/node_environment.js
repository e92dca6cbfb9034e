// The programs under node read the process's environment, as the native programs do,
// and nothing else: the defaults the runtime would add (USER, HOME, LANG, ...) are left
// out unless the process has them.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (const name of ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_']) ENV[name] = undefined;
  for (const [name, value] of Object.entries(process.env)) ENV[name] = value;
});
