/* A stand-in for a GL driver that keeps a block the way Mesa's does (out of the leak check's
   sight): the leak check tests load it under a driver's file name. */
#include <stdlib.h>

void LeakyDriverKeepABlock(size_t bytes) {
  volatile char* block = malloc(bytes);
  block[0] = 1;
}
