// The module's link anchor. The window classes are made by name from scene data and reached only
// through their static registrations; the program links the module whole, so every registration
// is kept and this function has nothing to do.
#pragma once

void LWGuiLinkClasses();
