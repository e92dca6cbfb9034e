// cairo_alone N FORMAT FILE: the least a program can do to draw the benchmark's walk as
// viereck-plot draws it: the same A4 page turned, the same matrix from plotter units,
// clip, pen (0.15 mm, black), joins and caps, the N points stroked in the same parts of
// 1024 points, written by cairo's own PDF, SVG or PNG writer. Like any program that has
// a drawing as data, it holds the points (as doubles) before it draws them.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "walk.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const long n = atol(argv[1]);
  const char* format = argv[2];
  const double per_mm = strcmp(format, "png") == 0 ? 254 / 25.4 : 72 / 25.4;
  const double width = 297 * per_mm, height = 210 * per_mm;
  cairo_surface_t* surface;
  if (strcmp(format, "pdf") == 0)
    surface = cairo_pdf_surface_create(argv[3], width, height);
  else if (strcmp(format, "svg") == 0)
    surface = cairo_svg_surface_create(argv[3], width, height);
  else
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, (int)(width + 0.5), (int)(height + 0.5));
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The drawing area of the turned page: 12.774 mm from the left, 6.037 mm from the
  // bottom; plotter x to the right, y upward, 0.025 mm a unit.
  const double left = 12.774 * per_mm, bottom = height - 6.037 * per_mm, u = 0.025 * per_mm;
  cairo_rectangle(cr, left, bottom - 7918 * u, 10861 * u, 7918 * u);
  cairo_clip(cr);
  cairo_matrix_t m;
  cairo_matrix_init(&m, u, 0, 0, -u, left, bottom);
  cairo_set_matrix(cr, &m);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 0.15 / 0.025);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  double* points = malloc(sizeof(double) * 2 * (size_t)(n + 1));
  if (points == NULL) return 1;
  struct Walk w;
  WalkStart(&w);
  points[0] = w.X;
  points[1] = w.Y;
  for (long i = 1; i <= n; ++i) {
    WalkNext(&w);
    points[2 * i] = w.X;
    points[2 * i + 1] = w.Y;
  }
  // Parts of 1024 points, each beginning with the last segment of the one before.
  for (long first = 0; first < n;) {
    const long last = first + 1023 < n ? first + 1023 : n;
    cairo_move_to(cr, points[2 * first], points[2 * first + 1]);
    for (long i = first + 1; i <= last; ++i) cairo_line_to(cr, points[2 * i], points[2 * i + 1]);
    cairo_stroke(cr);
    if (last == n) break;
    first = last - 1;
  }
  free(points);
  cairo_destroy(cr);
  if (strcmp(format, "png") == 0) cairo_surface_write_to_png(surface, argv[3]);
  cairo_surface_finish(surface);
  const int failed = cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return failed;
}
