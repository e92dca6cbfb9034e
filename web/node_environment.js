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
    Object.assign(FS.streams[1], { path: '', flags: 0, stream_ops: {}, node: { mode: 0 }, viereckClosed: true });
  }
  const open = FS.open;
  FS.open = function (path, flags) {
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
          return Object.assign(open.apply(this, arguments), { seekable: false });
        } finally {
          fs.closeSync(probe);
        }
      }
    }
    // The runtime cuts each part of a path to 255 bytes: a name too long would be
    // another file, not the system's refusal.
    if (typeof path == 'string' && path.split('/').some((part) => Buffer.byteLength(part) > 255)) {
      throw new FS.ErrnoError(ERRNO_CODES.ENAMETOOLONG);
    }
    const stream = open.apply(this, arguments);
    // A FIFO or a device takes its bytes where it stands: no position to write at.
    if (stream.nfd !== undefined && !fs.fstatSync(stream.nfd).isFile()) stream.seekable = false;
    return stream;
  };
  // A file open on more than one descriptor (fcntl's duplicates, node_poll.js) stays
  // open until the last of them is closed; a standard stream stays open.
  const close = FS.close;
  FS.close = function (stream) {
    if (stream.viereckOpen && --stream.viereckOpen.count > 0) return FS.closeStream(stream.fd);
    if (stream.fd <= 2 || stream.nfd <= 2) return FS.closeStream(stream.fd);
    return close.apply(this, arguments);
  };
  const input = process.stdin;
  if (tty.isatty(0)) {
    input.setRawMode(true);
    process.on('exit', () => input.setRawMode(false));
  }
  // Standard input comes through node's own stream, so that a wait for a key hands
  // control back to node (asyncify) and a signal is handled while the program waits.
  Module['viereckKeys'] = nodeKeys(input);
  Object.assign(FS.streams[0], {
    flags: 0,
    node: { mode: 0 },
    stream_ops: {
      poll: () => (Module['viereckKeys'].has() ? 1 : 0), // POLLIN
      read: (stream, buffer, offset, length) => Module['viereckKeys'].read(buffer, offset, length),
    },
  });
  endBySignals(input);
};

// The keys of standard input as they come, for the program's waits and reads. Reading
// stops while more than 64 KiB wait (an endless input such as `yes`).
function nodeKeys(input) {
  const keys = {
    queue: [],
    ended: false,
    wake: null,
    has() {
      return this.queue.length > 0 || this.ended;
    },
    read(buffer, offset, length) {
      let n = 0;
      while (n < length && this.queue.length > 0) {
        const chunk = this.queue[0];
        const part = Math.min(length - n, chunk.length);
        buffer.set(chunk.subarray(0, part), offset + n);
        n += part;
        if (part === chunk.length) this.queue.shift();
        else this.queue[0] = chunk.subarray(part);
      }
      if (n === 0 && !this.ended) throw new FS.ErrnoError(ERRNO_CODES.EAGAIN);
      if (this.waiting() < 65536) input.resume();
      return n;
    },
    waiting() {
      return this.queue.reduce((sum, chunk) => sum + chunk.length, 0);
    },
    arrived() {
      if (this.wake) this.wake();
    },
    // Resolves to 1 when a key (or the end of the input) came, 0 when the time was up;
    // a time below 0 waits without a bound.
    wait(ms) {
      if (this.has()) return Promise.resolve(1);
      return new Promise((resolve) => {
        const timer = ms >= 0 ? setTimeout(() => settle(0), ms) : null;
        const settle = (value) => {
          clearTimeout(timer);
          this.wake = null;
          resolve(value);
        };
        // node hands a signal to its listener a turn or two after it came: a key (or the
        // end of the input) that came with a signal waits 5 ms, so that the signal is
        // handled before the program goes on.
        this.wake = () => setTimeout(() => settle(1), 5);
      });
    },
  };
  input.on('data', (chunk) => {
    keys.queue.push(new Uint8Array(chunk.buffer, chunk.byteOffset, chunk.length));
    if (keys.waiting() >= 65536) input.pause();
    keys.arrived();
  });
  const end = () => {
    keys.ended = true;
    keys.arrived();
  };
  input.on('end', end);
  input.on('error', end);
  return keys;
}

// A signal that ends the process (SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, ...) runs
// the program's own handler (the exit hooks put the terminal back and remove unfinished
// files), and then ends the process by that same signal; SIGINT is Ctrl-Break (exit
// code 255), as natively. A signal ignored at the start stays ignored. node sees them
// while the program waits for a key, not while it draws or writes.
function endBySignals(input) {
  const ending = ['SIGINT', 'SIGTERM', 'SIGHUP', 'SIGQUIT', 'SIGUSR1', 'SIGUSR2', 'SIGALRM', 'SIGVTALRM',
    'SIGPROF', 'SIGXCPU', 'SIGPOLL', 'SIGPWR', 'SIGSYS', 'SIGTRAP', 'SIGSTKFLT'];
  const numbers = require('os').constants.signals;
  ending.forEach(function (name) {
    const number = numbers[name];
    if (number === undefined || ignoredAtStart(number)) return;
    process.on(name, function () {
      try {
        Module['_raise'](number);
      } catch (thrown) {
        if (thrown instanceof ExitStatus) process.exit(thrown.status);
        throw thrown;
      }
      if (input.isTTY) input.setRawMode(false);
      process.removeAllListeners(name);
      process.kill(process.pid, name);
    });
  });
}

// True when the signal was ignored when the process started (`viereck &` in a script,
// nohup): its bit in SigIgn of /proc/self/status.
function ignoredAtStart(number) {
  try {
    const found = /SigIgn:\s*([0-9a-f]+)/.exec(require('fs').readFileSync('/proc/self/status', 'latin1'));
    return found !== null && Math.floor(parseInt(found[1].slice(-8), 16) / Math.pow(2, number - 1)) % 2 === 1;
  } catch (e) {
    return false;
  }
}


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
