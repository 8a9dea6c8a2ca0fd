#include "LWBackground/zonscreendisplay.h"

ZOnScreenDisplay::~ZOnScreenDisplay() = default;
