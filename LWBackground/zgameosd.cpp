/*
 * Holds the HUD interface's virtual destructor, its one member defined out of line.
 */
#include "LWBackground/zgameosd.h"

ZGameOSD::~ZGameOSD() = default;
