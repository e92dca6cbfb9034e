/*
 * Prints the stored measures as German text and then waits for a line of input. All measures must
 * be computed beforehand, as nothing is checked here; the values are rounded only in the output.
 */
#include "study/report.h"

#include "platform/console/console.h"
#include "study/measures.h"

namespace viereck::study {
namespace {

using platform::ConsoleWriteLn;
using platform::Fixed;

// The 80-bit value nearest to 180/pi.
constexpr Real RadToDeg = 57.2957795130823208767981548141051703L;

// The caller's name brings the opening bracket, as in "A(", and this line adds the closing one.
void WriteCorner(const char* name, Point p) { ConsoleWriteLn(name, Fixed{p.X, 5, 1}, " / ", Fixed{p.Y, 5, 1}, ")"); }

}  // namespace

void WriteReport() {
  const Measures& q = Quadrilateral();
  ConsoleWriteLn("Punkte:");
  WriteCorner("A(", q.A);
  WriteCorner("B(", q.B);
  WriteCorner("C(", q.C);
  WriteCorner("D(", q.D);
  ConsoleWriteLn("Seiten:");
  ConsoleWriteLn("Seite a: ", Fixed{q.SideA, 5, 1});
  ConsoleWriteLn("Seite b: ", Fixed{q.SideB, 5, 1});
  ConsoleWriteLn("Seite c: ", Fixed{q.SideC, 5, 1});
  ConsoleWriteLn("Seite d: ", Fixed{q.SideD, 5, 1});
  ConsoleWriteLn("s      : ", Fixed{q.SemiPerimeter, 5, 1});
  ConsoleWriteLn();
  ConsoleWriteLn("Winkeln:");
  // Angles are stored in radians and converted only here; Alpha prints as 87.8.
  ConsoleWriteLn("Alpha  : ", Fixed{q.Alpha * RadToDeg, 6, 1});
  ConsoleWriteLn("Beta   : ", Fixed{q.Beta * RadToDeg, 6, 1});
  ConsoleWriteLn("Gamma  : ", Fixed{q.Gamma * RadToDeg, 6, 1});
  ConsoleWriteLn("Delta  : ", Fixed{q.Delta * RadToDeg, 6, 1});
  ConsoleWriteLn();
  ConsoleWriteLn("Hoehe auf a  : ", Fixed{q.HeightOnA, 5, 1});
  ConsoleWriteLn("Hoehe auf DB : ", Fixed{q.HeightOnDB, 5, 1});
  ConsoleWriteLn();
  ConsoleWriteLn("Dreieck ABD: ", Fixed{q.AreaABD, 7, 1}, "   Dreieck DBC: ", Fixed{q.AreaDBC, 7, 1});
  ConsoleWriteLn("Flaeche nach Brahmagupta : ", Fixed{q.AreaBrahmagupta, 6, 1});
  // For the fixed corners both routes to the area print 194.6.
  ConsoleWriteLn("Flaeche mit Dreiecken    : ", Fixed{q.AreaByTriangles, 6, 1});
  // Holds the report until Enter; when input has ended and no other keyboard is attached, it
  // returns at once.
  platform::ConsoleReadLn();
}

}  // namespace viereck::study
