// Stand-ins for the C runtime's translator of processor exceptions and for a handler that catches
// every exception. Processor exceptions are the signals SIGSEGV, SIGFPE, SIGILL and SIGBUS; each is
// given the code of the exception it stands for.
//
// While a translator is installed, a processor exception raised inside PlatformCatchAll on the
// same thread first goes to the translator (inside the signal handler, so it may only do
// async-signal-safe work) and then ends the catch-all as a caught exception. Outside a catch-all a
// processor exception takes the course it would take without us (the previous handler or the
// signal's default action).
#pragma once

#include <signal.h>
#include <ucontext.h>

#include <type_traits>
#include <utility>

#include "engine/zstdlib/ztypes.h"

// Exception codes.
enum : u32 {
  PEXCEPTION_ACCESS_VIOLATION = 0xC0000005,
  PEXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002,
  PEXCEPTION_BREAKPOINT = 0x80000003,
  PEXCEPTION_SINGLE_STEP = 0x80000004,
  PEXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008C,
  PEXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008D,
  PEXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E,
  PEXCEPTION_FLT_INEXACT_RESULT = 0xC000008F,
  PEXCEPTION_FLT_INVALID_OPERATION = 0xC0000090,
  PEXCEPTION_FLT_OVERFLOW = 0xC0000091,
  PEXCEPTION_FLT_STACK_CHECK = 0xC0000092,
  PEXCEPTION_FLT_UNDERFLOW = 0xC0000093,
  PEXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094,
  PEXCEPTION_INT_OVERFLOW = 0xC0000095,
  PEXCEPTION_PRIV_INSTRUCTION = 0xC0000096,
  PEXCEPTION_IN_PAGE_ERROR = 0xC0000006,
  PEXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D,
  PEXCEPTION_NONCONTINUABLE_EXCEPTION = 0xC0000025,
  PEXCEPTION_STACK_OVERFLOW = 0xC00000FD,
  PEXCEPTION_INVALID_DISPOSITION = 0xC0000026,
  PEXCEPTION_GUARD_PAGE = 0x80000001,
  PEXCEPTION_INVALID_HANDLE = 0xC0000008,
};

// What the translator is told of one processor exception: the signal's record and the processor
// context at the fault.
struct PExceptionPointers {
  const siginfo_t* record;
  const ucontext_t* context;
};
using PExceptionTranslator = void (*)(u32 code, const PExceptionPointers* pointers);

// Installs the translator and returns the previous one; null uninstalls it and gives the signals
// back to the handling they had before.
PExceptionTranslator PlatformSetExceptionTranslator(PExceptionTranslator translator);

// Runs body(context) inside a handler that catches every exception: C++ exceptions and processor
// exceptions. True when one was caught (the body did not finish). A processor exception leaves the
// body without unwinding it (its objects are not destroyed), so the caller ends the program then.
bool PlatformCatchAll(void (*body)(void*), void* context);

template <class F>
bool PlatformCatchAll(F&& body) {
  using Body = std::remove_reference_t<F>;
  return PlatformCatchAll([](void* f) { (*static_cast<Body*>(f))(); }, static_cast<void*>(&body));
}

// The exception code a signal stands for (by its si_code); 0 for none.
u32 PlatformExceptionCode(int signal, int code);
