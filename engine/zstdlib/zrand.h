// The engine's stand-in for the C library's rand(): a 15-bit linear congruential generator with
// the classic constants, so sequences do not depend on the C library.
#pragma once

void CSrand(unsigned seed);
int CRand();  // 0 .. 32767

constexpr int CRandMax = 0x7FFF;
