// The caretaker of level C03C: the level data attaches it, and it answers nothing.
#pragma once

#include "engine/geomsbase/zroutinebase.h"

class ZLWCareTaker_C03C : public ZRoutineBase {};
