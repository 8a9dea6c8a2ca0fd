/*
 * Defines one empty function, so calling it changes nothing at run time.
 */
#include "LWGui/lwguilinkclasses.h"

void LWGuiLinkClasses() {}
