// The caretaker of level C08D: the same answer to exploding charges as the one of C08C.
#pragma once

#include "LWBackground/zlwcaretaker_c08c.h"

class ZLWCareTaker_C08D : public ZLWCareTaker_C08C {};
