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
});
