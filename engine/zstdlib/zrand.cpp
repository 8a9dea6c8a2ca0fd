/*
 * Steps one global state, so equal seeds replay equal sequences.
 */
#include "engine/zstdlib/zrand.h"

namespace {
unsigned g_state = 1;
}

void CSrand(unsigned seed) { g_state = seed; }

int CRand() {
  g_state = g_state * 1103515245u + 12345u;
  return int((g_state >> 16) & 0x7FFF);
}
