// The programs under node read the process's environment, as the native programs do,
// and nothing else: the defaults the runtime would add (USER, HOME, LANG, ...) are left
// out unless the process has them.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (const name of ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_']) ENV[name] = undefined;
  for (const [name, value] of Object.entries(process.env)) ENV[name] = value;
});
// The runtime takes each standard stream for a terminal; a file or a pipe is none (or
// the terminal picture's escapes would go into a file the output is redirected to). Its
// terminal settings are its own, so a terminal on standard input goes into raw mode
// here, as the native program puts it (no echo, every byte as it comes, Ctrl-C a byte),
// and back on the way out.
Module['onRuntimeInitialized'] = function () {
  const tty = require('tty');
  for (let fd = 0; fd < 3; fd++) {
    if (FS.streams[fd]) FS.streams[fd].tty = tty.isatty(fd);
  }
  if (tty.isatty(0)) {
    const input = new tty.ReadStream(0);
    input.setRawMode(true);
    process.on('exit', () => input.setRawMode(false));
  }
};
