// What the Direct3D render window throws when its device cannot be made: the title "Direct3D" and
// a message saying what to try. The renderer module turns it into a fatal error that shows both.
#pragma once

#include "engine/drawing/_wintel/zexceptionrender.h"

class ZExceptionRenderD3D : public ZExceptionRender {
 public:
  // Keeps the texts, which must outlive the exception (string literals do).
  ZExceptionRenderD3D(const char* title, const char* message) : ZExceptionRender(title, message) {}
};
