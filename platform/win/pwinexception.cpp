#include "platform/win/pwinexception.h"

#include <setjmp.h>

#include <atomic>

namespace {

const int Signals[] = {SIGSEGV, SIGFPE, SIGILL, SIGBUS};
constexpr int SignalCount = sizeof Signals / sizeof Signals[0];

std::atomic<PExceptionTranslator> g_translator{nullptr};
struct sigaction g_previous[SignalCount];

// The handler runs on a stack of its own, so that a stack overflow can be reported too. A thread
// that already has one (the sanitizers give every thread one) keeps it.
alignas(16) char g_alternateStack[64 * 1024];
bool g_ownAlternateStack = false;

// The innermost catch-all of the thread. The variable lives in the executable's static TLS, so the
// signal handler can read it.
struct CatchFrame {
  sigjmp_buf target;
  CatchFrame* outer;
};
thread_local CatchFrame* t_catchFrame = nullptr;

int SignalIndex(int signal) {
  for (int i = 0; i < SignalCount; ++i) {
    if (Signals[i] == signal) return i;
  }
  return 0;
}

// Outside a catch-all the signal goes where it would have gone without us.
void ForwardSignal(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = g_previous[SignalIndex(signal)];
  if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction)
    return previous.sa_sigaction(signal, info, context);
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && !(previous.sa_flags & SA_SIGINFO)) {
    return previous.sa_handler(signal);
  }
  bool sent = info->si_code <= 0;  // by kill or raise rather than by a fault
  if (sent && previous.sa_handler == SIG_IGN) return;
  // The default action: a fault happens again on return and ends the process; a sent signal is
  // raised again and delivered once the handler returns.
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  if (sent) raise(signal);
}

void OnProcessorException(int signal, siginfo_t* info, void* context) {
  CatchFrame* frame = t_catchFrame;
  PExceptionTranslator translator = g_translator.load();
  if (!frame || !translator) return ForwardSignal(signal, info, context);
  PExceptionPointers pointers{info, static_cast<const ucontext_t*>(context)};
  translator(PlatformExceptionCode(signal, info->si_code), &pointers);
  siglongjmp(frame->target, 1);
}

void InstallAlternateStack() {
  stack_t current;
  if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE)) return;
  stack_t own = {};
  own.ss_sp = g_alternateStack;
  own.ss_size = sizeof g_alternateStack;
  g_ownAlternateStack = sigaltstack(&own, nullptr) == 0;
}

void RemoveAlternateStack() {
  if (!g_ownAlternateStack) return;
  stack_t off = {};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  g_ownAlternateStack = false;
}

}  // namespace

PExceptionTranslator PlatformSetExceptionTranslator(PExceptionTranslator translator) {
  PExceptionTranslator previous = g_translator.exchange(translator);
  if (translator && !previous) {
    InstallAlternateStack();
    struct sigaction action = {};
    action.sa_sigaction = OnProcessorException;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < SignalCount; ++i) sigaction(Signals[i], &action, &g_previous[i]);
  } else if (!translator && previous) {
    for (int i = 0; i < SignalCount; ++i) sigaction(Signals[i], &g_previous[i], nullptr);
    RemoveAlternateStack();
  }
  return previous;
}

bool PlatformCatchAll(void (*body)(void*), void* context) {
  CatchFrame frame;
  frame.outer = t_catchFrame;
  if (sigsetjmp(frame.target, 1) != 0) {
    // Back from a processor exception, after the translator.
    t_catchFrame = frame.outer;
    return true;
  }
  t_catchFrame = &frame;
  bool caught = false;
  try {
    body(context);
  } catch (...) {
    caught = true;
  }
  t_catchFrame = frame.outer;
  return caught;
}

u32 PlatformExceptionCode(int signal, int code) {
  switch (signal) {
    case SIGSEGV:
      return PEXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
      return code == BUS_ADRALN ? PEXCEPTION_DATATYPE_MISALIGNMENT : PEXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
      return code == ILL_PRVOPC || code == ILL_PRVREG ? PEXCEPTION_PRIV_INSTRUCTION
                                                      : PEXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV:
          return PEXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
          return PEXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
          return PEXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
          return PEXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
          return PEXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
          return PEXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTINV:
          return PEXCEPTION_FLT_INVALID_OPERATION;
        case FPE_FLTSUB:
          return PEXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default:
          return 0;
      }
    default:
      return 0;
  }
}
