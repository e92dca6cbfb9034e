/* zlib's settings on the picture's own rows: the filtered rows are taken from a PNG the
   program wrote (its IDAT data inflated), then compressed again with each setting given,
   each time in a fresh stream, as the program does. Prints the size of the zlib data and
   the best and median time of the runs.
   Usage: png_zlib PICTURE.png RUNS LEVEL,WINDOWBITS,MEMLEVEL[,GOOD,LAZY,NICE,CHAIN]...
   Build: cc -O2 -o png_zlib bench/png_zlib.c -lz */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zlib.h>

#include "png_rows.h"

static unsigned char rows[1 << 20], out[1 << 20];

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: png_zlib PICTURE.png RUNS LEVEL,WINDOWBITS,MEMLEVEL[,GOOD,LAZY,NICE,CHAIN]...\n");
    return 2;
  }
  size_t length = 0;
  const size_t raw = ReadPictureRows(argv[1], rows, sizeof rows, &length);
  if (raw == 0) return fprintf(stderr, "png_zlib: no image data\n"), 2;
  int runs = atoi(argv[2]);
  if (runs < 1) return 2;
  double* times = malloc(sizeof(double) * (size_t)runs);
  printf("%lu bytes of filtered rows, %zu bytes of zlib data in the picture\n", (unsigned long)raw, length);
  for (int i = 3; i < argc; ++i) {
    int p[7] = {6, 15, 8, 0, 0, 0, 0};
    int given = sscanf(argv[i], "%d,%d,%d,%d,%d,%d,%d", &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &p[6]);
    unsigned long made = 0;
    for (int r = 0; r < runs; ++r) {
      double start = Now();
      z_stream z;
      memset(&z, 0, sizeof z);
      if (deflateInit2(&z, p[0], Z_DEFLATED, p[1], p[2], Z_DEFAULT_STRATEGY) != Z_OK) return 2;
      if (given == 7) deflateTune(&z, p[3], p[4], p[5], p[6]);
      z.next_in = rows;
      z.avail_in = (uInt)raw;
      z.next_out = out;
      z.avail_out = sizeof out;
      deflate(&z, Z_FINISH);
      made = z.total_out;
      deflateEnd(&z);
      times[r] = Now() - start;
    }
    qsort(times, (size_t)runs, sizeof *times, Ascending);
    printf("%-24s %6lu bytes  best %6.0f us  median %6.0f us\n", argv[i], made, times[0], times[runs / 2]);
  }
  free(times);
  return 0;
}
