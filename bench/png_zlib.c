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

static unsigned char file[1 << 20], rows[1 << 20], out[1 << 20];

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static unsigned long Number(const unsigned char* at) {
  return (unsigned long)at[0] << 24 | (unsigned long)at[1] << 16 | (unsigned long)at[2] << 8 | at[3];
}

static int Ascending(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: png_zlib PICTURE.png RUNS LEVEL,WINDOWBITS,MEMLEVEL[,GOOD,LAZY,NICE,CHAIN]...\n");
    return 2;
  }
  FILE* in = fopen(argv[1], "rb");
  if (in == NULL) return perror(argv[1]), 2;
  size_t size = fread(file, 1, sizeof file, in);
  fclose(in);
  /* The IDAT chunks' data, joined, is one zlib stream. */
  static unsigned char data[1 << 20];
  size_t length = 0;
  for (size_t at = 8; at + 12 <= size;) {
    unsigned long n = Number(file + at);
    if (at + 12 + n > size) break;
    if (memcmp(file + at + 4, "IDAT", 4) == 0 && length + n <= sizeof data)
      memcpy(data + length, file + at + 8, n), length += n;
    at += 12 + n;
  }
  uLongf raw = sizeof rows;
  if (uncompress(rows, &raw, data, length) != Z_OK) return fprintf(stderr, "png_zlib: no image data\n"), 2;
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
