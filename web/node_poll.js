// The runtime's system calls where its own are wrong for the programs under node.
//
// Under node the standard streams of the real file system have no stream operations of
// the runtime's own, and its poll looked for them: a poll of standard input ended the
// run with a TypeError. Here such a stream counts as ready to read and to write; its
// read then waits as a read of the process's standard input does.
mergeInto(LibraryManager.library, {
  __syscall_poll__deps: ['$FS'],
  __syscall_poll: function (fds, nfds, timeout) {
    var ready = 0;
    for (var i = 0; i < nfds; i++) {
      var entry = fds + 8 * i; // int fd; short events; short revents
      var events = HEAP16[(entry + 4) >> 1];
      var stream = FS.getStream(HEAP32[entry >> 2]);
      var mask = 32; // POLLNVAL
      if (stream) {
        mask = 5; // POLLIN | POLLOUT
        if (stream.stream_ops && stream.stream_ops.poll) mask = stream.stream_ops.poll(stream);
      }
      mask &= events | 8 | 16; // POLLERR, POLLHUP
      if (mask) ready++;
      HEAP16[(entry + 6) >> 1] = mask;
    }
    return ready;
  },
  // A duplicate shares the open file, as dup does (the runtime opened the path anew: a
  // file already unlinked was made again, and standard output's file emptied). The file
  // is closed with the last descriptor on it (web/node_environment.js).
  __syscall_fcntl64__deps: ['$FS', '$SYSCALLS'],
  __syscall_fcntl64: function (fd, cmd, varargs) {
    SYSCALLS.varargs = varargs;
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      switch (cmd) {
        case 0: // F_DUPFD
        case 1030: { // F_DUPFD_CLOEXEC
          var lowest = SYSCALLS.get();
          if (lowest < 0) return -28; // EINVAL
          stream.viereckOpen = stream.viereckOpen || { count: 1 };
          stream.viereckOpen.count++;
          var copy = Object.assign({}, stream, { fd: FS.nextfd(lowest) });
          FS.streams[copy.fd] = copy;
          return copy.fd;
        }
        case 1: // F_GETFD
        case 2: // F_SETFD
          return 0;
        case 3: // F_GETFL
          return stream.flags;
        case 4: // F_SETFL: O_NONBLOCK, the only flag asked for, is not the runtime's
          return 0;
        default:
          return -28;
      }
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },
  // The terminal's requests: the runtime aborted the run on one it does not know (the
  // flush of the terminal's output on the way out). Its terminal settings are its own
  // (node's raw mode stands for them); the keys waiting are standard input's queue.
  __syscall_ioctl__deps: ['$FS', '$SYSCALLS'],
  __syscall_ioctl: function (fd, op, varargs) {
    SYSCALLS.varargs = varargs;
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      switch (op) {
        case 21531: { // FIONREAD
          var keys = Module['viereckKeys'];
          if (fd !== 0 || !keys) return -59;
          HEAP32[SYSCALLS.get() >> 2] = keys.waiting();
          return 0;
        }
        case 21519: // TIOCGPGRP
          if (!stream.tty) return -59;
          HEAP32[SYSCALLS.get() >> 2] = 0;
          return 0;
        case 21505: case 21506: case 21507: case 21508: // TCGETS, TCSETS, TCSETSW, TCSETSF
        case 21509: case 21510: case 21511: case 21512: // TCGETA, TCSETA, TCSETAW, TCSETAF
        case 21513: case 21514: case 21515: // TCSBRK (tcdrain), TCXONC, TCFLSH
        case 21523: case 21524: // TIOCGWINSZ (no size known), TIOCSWINSZ
          return stream.tty ? 0 : -59; // ENOTTY
        default:
          return -28; // EINVAL
      }
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },
  // fstat of the open file itself: the runtime took the stat of the name it was opened
  // by, which fails once the file is unlinked (a nameless temporary file).
  __syscall_fstat64__deps: ['$FS', '$SYSCALLS'],
  __syscall_fstat64: function (fd, buf) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      if (stream.nfd === undefined || stream.viereckClosed) return SYSCALLS.doStat(FS.stat, stream.path, buf);
      return SYSCALLS.doStat(function () { return require('fs').fstatSync(stream.nfd); }, stream.path, buf);
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },
  // futimens(fd, NULL) is "now" for the open file; the runtime read the times from
  // address 0 and set the file to 1970.
  __syscall_utimensat__deps: ['$FS', '$SYSCALLS'],
  __syscall_utimensat: function (dirfd, path, times, flags) {
    try {
      path = SYSCALLS.getStr(path);
      path = path === '' ? SYSCALLS.getStreamFromFD(dirfd).path : SYSCALLS.calculateAt(dirfd, path, true);
      var now = Date.now();
      var when = function (at) {
        var nanoseconds = HEAP32[(at + 4) >> 2];
        if (nanoseconds === 1073741823) return now; // UTIME_NOW
        if (nanoseconds === 1073741822) return null; // UTIME_OMIT
        return HEAP32[at >> 2] * 1000 + nanoseconds / 1000000;
      };
      var atime = times === 0 ? now : when(times);
      var mtime = times === 0 ? now : when(times + 8);
      if (atime === null || mtime === null) {
        var old = FS.stat(path);
        if (atime === null) atime = old.atime.getTime();
        if (mtime === null) mtime = old.mtime.getTime();
      }
      FS.utime(path, atime, mtime);
      return 0;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },
});
