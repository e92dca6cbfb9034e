/* libdeflate's levels on the picture's own rows: the rows are taken from a PNG the
   program wrote (its IDAT data inflated, the filters undone), filtered again with no
   filter or the sub filter, and compressed whole at each level given, each time with a
   fresh compressor, as the program does. Prints the size of the zlib data and the best
   and median time of the runs (the compressor's making and freeing included).
   Usage: png_deflate PICTURE.png RUNS LEVEL...
   Build: cc -O2 -o png_deflate bench/png_deflate.c -ldeflate -lz */
#include <libdeflate.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zlib.h>

#include "png_rows.h"

enum { kRow = 321, kRows = 480 };
static unsigned char rows[1 << 20], plain[kRows][kRow], filtered[2][kRows * kRow], out[1 << 20];

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: png_deflate PICTURE.png RUNS LEVEL...\n");
    return 2;
  }
  size_t length = 0;
  if (ReadPictureRows(argv[1], rows, sizeof rows, &length) != kRows * kRow)
    return fprintf(stderr, "png_deflate: not the program's picture\n"), 2;
  /* Undo the filters the file has (none or sub only), then filter each way again. */
  for (int y = 0; y < kRows; ++y) {
    const unsigned char* row = rows + y * kRow;
    if (row[0] > 1) return fprintf(stderr, "png_deflate: filter %d\n", row[0]), 2;
    for (int x = 1; x < kRow; ++x) plain[y][x] = (unsigned char)(row[x] + (row[0] == 1 && x > 1 ? plain[y][x - 1] : 0));
    for (int f = 0; f < 2; ++f) {
      unsigned char* to = filtered[f] + y * kRow;
      to[0] = (unsigned char)f;
      for (int x = 1; x < kRow; ++x) to[x] = (unsigned char)(plain[y][x] - (f == 1 && x > 1 ? plain[y][x - 1] : 0));
    }
  }
  int runs = atoi(argv[2]);
  if (runs < 1) return 2;
  double* times = malloc(sizeof(double) * (size_t)runs);
  printf("%d bytes of filtered rows, %zu bytes of zlib data in the picture\n", kRows * kRow, length);
  for (int i = 3; i < argc; ++i) {
    int level = atoi(argv[i]);
    for (int f = 0; f < 2; ++f) {
      size_t made = 0;
      for (int r = 0; r < runs; ++r) {
        double start = Now();
        struct libdeflate_compressor* c = libdeflate_alloc_compressor(level);
        if (c == NULL) return fprintf(stderr, "png_deflate: no level %d\n", level), 2;
        made = libdeflate_zlib_compress(c, filtered[f], kRows * kRow, out, sizeof out);
        libdeflate_free_compressor(c);
        times[r] = Now() - start;
      }
      qsort(times, (size_t)runs, sizeof *times, Ascending);
      printf("level %2d %-4s %6zu bytes  best %6.0f us  median %6.0f us\n", level, f ? "sub" : "none", made, times[0],
             times[runs / 2]);
    }
  }
  free(times);
  return 0;
}
