/* Preloaded into the real binary: a cosine far above 1 makes the radicand of
   Brahmagupta's formula negative, so the program's own square root is an invalid
   operation, runtime error 207, as a fault in a user's run would be. */
long double cosl(long double x) {
  (void)x;
  return 1e10L;
}
