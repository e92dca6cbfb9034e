// stream N: the walk of N pen-down points as viereck's plotting build writes a line, on
// standard output: the plot channel's start, then per point "SP15;PD;PA x,y;".
#include <stdio.h>
#include <stdlib.h>

#include "walk.h"

int main(int argc, char** argv) {
  const long n = argc > 1 ? atol(argv[1]) : 1000;
  static char buffer[1 << 16];
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  struct Walk w;
  WalkStart(&w);
  printf("\033E\033%%0BIN;IP;IW;VS20;SP1RO90WU0PW0.15ULLTPU;PA%d,%d;", w.X, w.Y);
  for (long i = 0; i < n; ++i) {
    WalkNext(&w);
    printf("SP15;PD;PA%d,%d;", w.X, w.Y);
  }
  printf("SP0;\033E");
  return fflush(stdout) != 0;
}
