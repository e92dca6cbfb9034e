// glibc's switches of the arithmetic traps, for the tests that turn traps on to see
// that foreign code runs without them: MinGW has no such calls, so they are made here on
// the x87's control word and SSE's MXCSR. Returns the traps on before, as glibc does.
#pragma once

#include <fenv.h>

inline int VieTrapsOn() {
  unsigned short x87 = 0;
  __asm__ volatile("fnstcw %0" : "=m"(x87));
  return ~x87 & FE_ALL_EXCEPT;
}

inline void VieSetTraps(int traps) {
  unsigned short x87 = 0;
  unsigned int sse = 0;
  __asm__ volatile("fnstcw %0" : "=m"(x87));
  __asm__ volatile("stmxcsr %0" : "=m"(sse));
  x87 = static_cast<unsigned short>((x87 | FE_ALL_EXCEPT) & ~traps);
  sse = (sse | (FE_ALL_EXCEPT << 7)) & ~(static_cast<unsigned int>(traps) << 7) & ~0x3Fu;
  __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(x87));
  __asm__ volatile("ldmxcsr %0" : : "m"(sse));
}

inline int feenableexcept(int traps) {
  int before = VieTrapsOn();
  VieSetTraps(before | (traps & FE_ALL_EXCEPT));
  return before;
}

inline int fedisableexcept(int traps) {
  int before = VieTrapsOn();
  VieSetTraps(before & ~(traps & FE_ALL_EXCEPT));
  return before;
}
