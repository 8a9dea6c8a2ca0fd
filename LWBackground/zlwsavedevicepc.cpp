/*
 * Sets the flag that ArePathsReady tests; calling it again changes nothing.
 */
#include "LWBackground/zlwsavedevicepc.h"

void ZLWSaveDevicePC::InitPaths() { m_pathsReady = 1; }
