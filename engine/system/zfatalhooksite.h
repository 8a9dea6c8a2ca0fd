// The fatal-error hook called for a failure that has reported itself already, with its site.
#pragma once

#include "engine/system/zsyscom.h"

// Calls the fatal-error hook with the site readable through CurrentFailedCheck, logging nothing: for
// failures that have reported themselves (a fatal error's message, a break the options ask for), so
// the hook's handler still learns what failed. The site's texts must outlive the call.
void CallFatalErrorHookAt(const ZCheckSite& site);
