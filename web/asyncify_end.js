// The programs whose waits hand control back to their host (asyncify): main returns for
// the first time at the first wait; its true return comes at the end of the rewound run,
// and ends the run as exit would.
Module['postRun'] = Module['postRun'] || [];
Module['postRun'].push(function () {
  if (!Asyncify.currData) return;
  Asyncify.whenDone().then(function (code) {
    try {
      exit(code);
    } catch (thrown) {
      if (!(thrown instanceof ExitStatus)) throw thrown;
    }
  });
});
