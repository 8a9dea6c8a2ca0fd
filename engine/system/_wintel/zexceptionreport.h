// Reports of processor exceptions in the error log. WriteExceptionReport is the translator of
// processor exceptions that the system interface installs: it writes one report and returns, and
// the exception goes on to the catch-all handler that caught it.
#pragma once

#include "engine/zstdlib/ztypes.h"
#include "platform/win/pwinexception.h"

struct ExceptionCodeName {
  u32 code;
  const char* name;
};
// The names of the exception codes, ended by a zero code.
extern const ExceptionCodeName ExceptionCodeNames[23];

// The name of an exception code; "Unknown" when it is not in the table.
const char* GetExceptionCodeName(u32 code);

// The address of the faulting instruction.
u64 GetExceptionAddress(const PExceptionPointers* pointers);
// The parameters of an access fault: whether it was a write (1) or a read (0), and the address it
// touched. Returns their count (0 for other exceptions).
int GetExceptionParameters(const PExceptionPointers* pointers, u64 parameters[2]);

// Writes the report of one processor exception to the error log. Runs inside the signal handler:
// only async-signal-safe work, except that the module of an address is looked up with dladdr (see
// the report writer).
void WriteExceptionReport(u32 code, const PExceptionPointers* pointers);
