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
  const fs = require('fs');
  for (let fd = 0; fd < 3; fd++) {
    if (!FS.streams[fd]) continue;
    FS.streams[fd].tty = tty.isatty(fd);
    // fstat of a standard stream is a stat of its path: the process's own descriptor, so
    // that a name for standard output's own file is known as that file.
    FS.streams[fd].path = '/dev/fd/' + fd;
  }
  // node opens /dev/null (read and write) on a standard descriptor that was closed at
  // its start: standard output closed (`>&-`) must fail at its first write, as natively.
  if (closedAtStart(fs, 1)) {
    Object.assign(FS.streams[1], { path: '', flags: 0, stream_ops: {}, node: { mode: 0 } });
  }
  const open = FS.open;
  FS.open = function (path, flags, mode, suggestFD) {
    // A duplicate of a standard stream writes through the process's own descriptor, at
    // its offset; an opening anew would empty the file and write over it from its start.
    const own = typeof path == 'string' && /^\/dev\/fd\/[0-2]$/.test(path) ? FS.streams[+path.slice(8)] : null;
    if (own && own.path === path) {
      const fd = FS.nextfd(suggestFD || 0);
      const stream = Object.assign({}, own, { fd: fd, viereckShared: true });
      FS.streams[fd] = stream;
      return stream;
    }
    // The runtime drops O_NONBLOCK: a FIFO nobody reads would hold the opening. It is
    // tried without waiting first (ENXIO when nobody reads), then opened as asked.
    if (typeof path == 'string' && typeof flags == 'number' && flags & 2048 && flags & 3) {
      let fifo = false;
      try {
        fifo = fs.statSync(path).isFIFO();
      } catch (e) {}
      if (fifo) {
        let probe;
        try {
          probe = fs.openSync(path, fs.constants.O_WRONLY | fs.constants.O_NONBLOCK);
        } catch (e) {
          throw new FS.ErrnoError(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
        }
        try {
          return open.apply(this, arguments);
        } finally {
          fs.closeSync(probe);
        }
      }
    }
    return open.apply(this, arguments);
  };
  const close = FS.close;
  FS.close = function (stream) {
    if (stream.viereckShared) return FS.closeStream(stream.fd);
    return close.apply(this, arguments);
  };
  if (tty.isatty(0)) {
    const input = new tty.ReadStream(0);
    input.setRawMode(true);
    process.on('exit', () => input.setRawMode(false));
  }
};

// True when descriptor `fd` is the /dev/null that node opened, for reading and writing,
// in the place of a descriptor closed when the process started.
function closedAtStart(fs, fd) {
  try {
    const info = fs.fstatSync(fd);
    if (!info.isCharacterDevice() || info.rdev !== 259) return false; // 1:3, /dev/null
    const flags = /flags:\s*([0-7]+)/.exec(fs.readFileSync('/proc/self/fdinfo/' + fd, 'latin1'));
    return flags !== null && (parseInt(flags[1], 8) & 3) === 2;
  } catch (e) {
    return false;
  }
}
