// The DirectSound error report every failing device call of the driver goes through: the step's
// message, a blank and a description of the result, logged as "DIRECT SOUND ERROR - %s" (at most
// 512 bytes).
#pragma once

#include "platform/dsound/pdsound.h"

// A description of the result code; "Not yet recorded return value" for a code not known here.
const char* DSResultText(PDSResult result);
// Logs the failed step with the result's description.
void ReportDSError(const char* step, PDSResult result);
