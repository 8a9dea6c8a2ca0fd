// The draw base of the Direct3D renderer. Every Direct3D render window draws through the one
// instance the first of them made (ZRenderD3D keeps it and counts its users). It is the drawing
// core's draw base as it stands; the Direct3D views, primitive handlers and strip-buffer allocators
// complete it.
#pragma once

#include "engine/drawing/zdrawbase.h"

class ZDrawD3D : public ZDrawBase {};
