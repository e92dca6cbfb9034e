/* What the two compressor benchmarks share: a clock in microseconds, an order of times,
   and the rows of a PNG the program wrote, as its IDAT chunks hold them (filter bytes
   included), inflated with zlib. */
#pragma once

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <zlib.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

static int Ascending(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

/* PNG numbers are four bytes, the highest first. */
static unsigned long Number(const unsigned char* at) {
  return (unsigned long)at[0] << 24 | (unsigned long)at[1] << 16 | (unsigned long)at[2] << 8 | at[3];
}

/* Reads PATH and inflates its IDAT data, joined, into ROWS (room for CAPACITY bytes).
   Returns the number of row bytes, 0 when the file holds no image data; *ZLIB_LENGTH is
   the size of the zlib data in the file. */
static size_t ReadPictureRows(const char* path, unsigned char* rows, size_t capacity, size_t* zlib_length) {
  static unsigned char file[1 << 20], data[1 << 20];
  FILE* in = fopen(path, "rb");
  if (in == NULL) return perror(path), 0;
  size_t size = fread(file, 1, sizeof file, in);
  fclose(in);
  size_t length = 0;
  for (size_t at = 8; at + 12 <= size;) {
    unsigned long n = Number(file + at);
    if (at + 12 + n > size) break;
    if (memcmp(file + at + 4, "IDAT", 4) == 0 && length + n <= sizeof data)
      memcpy(data + length, file + at + 8, n), length += n;
    at += 12 + n;
  }
  *zlib_length = length;
  uLongf raw = capacity;
  return uncompress(rows, &raw, data, length) == Z_OK ? (size_t)raw : 0;
}
