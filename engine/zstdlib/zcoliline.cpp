#include "engine/zstdlib/zcoliline.h"

ZColiLine::ZColiLine()
    : start{}, delta{}, hitPoint{}, hitFraction(1.0f), hitObject(nullptr), hitTriangle{}, flags(1) {}
