/* The floor of the benchmarks: a program that only writes the report's 24 lines. */
#include <stdio.h>

int main(void) {
  static const char report[] =
      "Punkte:\r\nA(-10.8 /  -7.5)\r\nB( 10.1 /  -5.1)\r\nC(  6.3 /   2.9)\r\nD(-11.7 /   4.4)\r\n"
      "Seiten:\r\nSeite a:  21.0\r\nSeite b:   8.9\r\nSeite c:  18.1\r\nSeite d:  11.9\r\n"
      "s      :  29.9\r\n\r\nWinkeln:\r\nAlpha  :   87.8\r\nBeta   :   71.1\r\nGamma  :  120.2\r\n"
      "Delta  :   80.9\r\n\r\nHoehe auf a  :  11.9\r\nHoehe auf DB :   5.8\r\n\r\n"
      "Dreieck ABD:   125.4   Dreieck DBC:    69.1\r\nFlaeche nach Brahmagupta :  194.6\r\n"
      "Flaeche mit Dreiecken    :  194.6\r\n";
  fputs(report, stdout);
  return 0;
}
