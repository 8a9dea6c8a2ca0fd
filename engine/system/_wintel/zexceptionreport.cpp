/*
 * Turns a signal's record and saved processor context into a readable report in the error log.
 * WriteExceptionReport gathers the fault's address and parameters, writes the exception record and
 * then the registers, using helpers that differ between x86-64 and other processors. Each piece of
 * text is opened, appended and closed by itself, so what was written before a second fault stays
 * in the file. The time and path come from what ErrorLog::Refresh stored earlier, so that has to
 * run before a handler can need them.
 */
#include "engine/system/_wintel/zexceptionreport.h"

#include <dlfcn.h>
#include <errno.h>

#include <cstring>

#include "engine/system/_wintel/zerrorlog.h"

// The size is repeated in the header and counts the closing entry: 22 names and the zero code that
// stops the search. A new name needs both sizes raised, and goes before that last entry.
const ExceptionCodeName ExceptionCodeNames[23] = {
    {PEXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION"},
    {PEXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {PEXCEPTION_BREAKPOINT, "EXCEPTION_BREAKPOINT"},
    {PEXCEPTION_SINGLE_STEP, "EXCEPTION_SINGLE_STEP"},
    {PEXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {PEXCEPTION_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {PEXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {PEXCEPTION_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT"},
    {PEXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION"},
    {PEXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW"},
    {PEXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK"},
    {PEXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW"},
    {PEXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {PEXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW"},
    {PEXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION"},
    {PEXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR"},
    {PEXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {PEXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {PEXCEPTION_STACK_OVERFLOW, "EXCEPTION_STACK_OVERFLOW"},
    {PEXCEPTION_INVALID_DISPOSITION, "EXCEPTION_INVALID_DISPOSITION"},
    {PEXCEPTION_GUARD_PAGE, "EXCEPTION_GUARD_PAGE"},
    {PEXCEPTION_INVALID_HANDLE, "EXCEPTION_INVALID_HANDLE"},
    {0, nullptr},
};

namespace {

// Context flags of the x86-64 processor record: which groups of registers the report holds.
enum : u32 {
  CONTEXT_X64 = 0x100000,
  CONTEXT_CONTROL_REGS = CONTEXT_X64 | 0x1,
  CONTEXT_INTEGER_REGS = CONTEXT_X64 | 0x2,
  CONTEXT_SEGMENT_REGS = CONTEXT_X64 | 0x4,
  CONTEXT_FLOAT_REGS = CONTEXT_X64 | 0x8,
};

// Compares with the whole group, since each group's value also contains CONTEXT_X64: a plain test
// for a common bit would find every group in any x86-64 record.
bool Has(u32 flags, u32 group) { return (flags & group) == group; }

// The file name of the module that holds the address. dladdr is not on the list of
// async-signal-safe functions: it takes the dynamic loader's lock, so a fault inside the loader
// itself could hang here. It is the one such call of the report, made for the two addresses only.
const char* ModuleName(u64 address) {
  Dl_info info;
  if (address == 0 || !dladdr(reinterpret_cast<void*>(uintptr_t(address)), &info) || !info.dli_fbase) {
    return "[unknown base 0]";
  }
  // The name belongs to the dynamic loader and is not copied or freed; the result points into it,
  // past the last slash, so "/usr/lib/libc.so.6" gives "libc.so.6".
  const char* name = info.dli_fname && *info.dli_fname ? info.dli_fname : "[unknown base 0]";
  const char* slash = strrchr(name, '/');
  return slash ? slash + 1 : name;
}

// Builds one line in a fixed buffer on the stack and appends it at once, so no memory is allocated
// inside the signal handler.
void Line(const char* before, u64 value, const char* after = "\n") {
  ErrorLog::Piece().Text(before).Hex(value).Text(after).Write();
}

void Register(const char* name, u64 value) { Line(name, value); }

// Writes the first half of the report from values already worked out by the caller. Only the first
// parameterCount entries of parameters are read.
void WriteRecord(u32 code, const siginfo_t* record, u64 address, int parameterCount, const u64* parameters) {
  char now[26];
  ErrorLog::FormatLocalTime(now);
  // The formatted time ends in a line break, so the row of tildes starts on its own line.
  ErrorLog::Piece()
      .Text("\n\nException intercepted on: ")
      .Text(now)
      .Text("~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\n")
      .Write();
  // Prints where the signal's record lies in memory, not what it holds; a null record prints as 0.
  Line("Exception Record (0x", uintptr_t(record), "):\n");
  ErrorLog::Piece()
      .Text("   Code  : 0x")
      .Hex(code)
      .Text(" (")
      .Text(GetExceptionCodeName(code))
      .Text(")\n")
      .Write();
  // A signal's fault can be resumed once its cause is gone, as a continuable exception.
  Line("   Flags : 0x", 0, " (Continuable Exception)\n");
  // The module is looked up while the piece is still being built: if dladdr does not return, this
  // line is missing but those before it are already in the file.
  ErrorLog::Piece()
      .Text("   Addr  : 0x")
      .Hex(address)
      .Text(" (")
      .Text(ModuleName(address))
      .Text(")\n")
      .Write();
  // With parameters the label stands alone and the values follow below it, one to a line.
  ErrorLog::Piece().Text("   Info  : ").Text(parameterCount ? "" : "None").Text("\n").Write();
  for (int i = 0; i < parameterCount; ++i) Line("         : 0x", parameters[i]);
  Line("   Parent: 0x", 0, " (End-of-nesting)\n");
}

#if defined(__x86_64__)

u64 Greg(const ucontext_t* context, int index) { return u64(context->uc_mcontext.gregs[index]); }

u32 ContextFlags(const ucontext_t* context) {
  if (!context) return 0;
  u32 flags = CONTEXT_CONTROL_REGS | CONTEXT_INTEGER_REGS | CONTEXT_SEGMENT_REGS;
  // The kernel may hand over a context without floating-point state. The flags are then 0x100007
  // instead of 0x10000F, and the float section is left out.
  if (context->uc_mcontext.fpregs) flags |= CONTEXT_FLOAT_REGS;
  return flags;
}

u64 FaultAddress(const siginfo_t* record, const ucontext_t* context) {
  // The saved instruction pointer comes first, because for an access fault si_addr is the data
  // address that was touched, not the instruction that touched it.
  return context ? Greg(context, REG_RIP) : u64(uintptr_t(record ? record->si_addr : nullptr));
}

// Access faults tell whether the access was a write (the page-fault error code's bit 1) and where.
int FaultParameters(const siginfo_t* record, const ucontext_t* context, u64* parameters) {
  // A code of zero or below means that a process sent the signal, with kill or raise for example,
  // so there is no faulting access to describe. Nothing is stored in parameters then.
  if (!record || (record->si_signo != SIGSEGV && record->si_signo != SIGBUS) || record->si_code <= 0)
    return 0;
  // An error code of 6, a user-mode write to an unmapped page, has bit 1 set and gives 1; 4, the
  // same for a read, gives 0.
  parameters[0] = context && (Greg(context, REG_ERR) & 0x2) ? 1 : 0;
  parameters[1] = u64(uintptr_t(record->si_addr));
  return 2;
}

void WriteProcessorRecord(const ucontext_t* context) {
  u32 flags = ContextFlags(context);
  ErrorLog::Piece().Text("\n\n").Write();
  ErrorLog::Piece().Text("Processor Record:\n").Write();
  Line("   Context Flags: 0x", flags);
  if (Has(flags, CONTEXT_INTEGER_REGS)) {
    ErrorLog::Piece().Text("\n       Integer registers\n").Write();
    static const struct {
      const char* name;
      int index;
    } Integers[] = {{"       Rax      : 0x", REG_RAX}, {"       Rbx      : 0x", REG_RBX},
                    {"       Rcx      : 0x", REG_RCX}, {"       Rdx      : 0x", REG_RDX},
                    {"       Rsi      : 0x", REG_RSI}, {"       Rdi      : 0x", REG_RDI},
                    {"       R8       : 0x", REG_R8},  {"       R9       : 0x", REG_R9},
                    {"       R10      : 0x", REG_R10}, {"       R11      : 0x", REG_R11},
                    {"       R12      : 0x", REG_R12}, {"       R13      : 0x", REG_R13},
                    {"       R14      : 0x", REG_R14}, {"       R15      : 0x", REG_R15}};
    // Each label carries its own padding and "0x", so the table fixes both the order and the
    // layout of the section.
    for (const auto& reg : Integers) Register(reg.name, Greg(context, reg.index));
  }
  // cs, gs and fs share one word (ss too, on current kernels); es and ds are not kept in 64-bit mode.
  u64 segments = Greg(context, REG_CSGSFS);
  if (Has(flags, CONTEXT_CONTROL_REGS)) {
    ErrorLog::Piece().Text("\n       Control registers\n").Write();
    Register("       Rbp      : 0x", Greg(context, REG_RBP));
    u64 rip = Greg(context, REG_RIP);
    ErrorLog::Piece()
        .Text("       Rip      : 0x")
        .Hex(rip)
        .Text(" (")
        .Text(ModuleName(rip))
        .Text(")\n")
        .Write();
    Register("       Rsp      : 0x", Greg(context, REG_RSP));
    Register("       EFlags   : 0x", Greg(context, REG_EFL));
    // The word holds four 16-bit selectors, from the lowest: cs, gs, fs, ss. 0x002B000000000033
    // gives cs 0x33 and ss 0x2B, with gs and fs zero.
    Register("       SegCs    : 0x", segments & 0xFFFF);
    Register("       SegSs    : 0x", (segments >> 48) & 0xFFFF);
  }
  if (Has(flags, CONTEXT_SEGMENT_REGS)) {
    ErrorLog::Piece().Text("\n       Segments\n").Write();
    Register("       SegGs    : 0x", (segments >> 16) & 0xFFFF);
    Register("       SegFs    : 0x", (segments >> 32) & 0xFFFF);
    Register("       SegEs    : 0x", 0);
    Register("       SegDs    : 0x", 0);
  }
  if (Has(flags, CONTEXT_FLOAT_REGS)) {
    const auto* fp = context->uc_mcontext.fpregs;
    ErrorLog::Piece().Text("\n       Float registers\n").Write();
    Register("       Control      : 0x", fp->cwd);
    Register("       Status       : 0x", fp->swd);
    // In the saved 64-bit layout this is the short form of the tag word, one bit for each register
    // instead of two.
    Register("       Tag          : 0x", fp->ftw);
    Register("       ErrorOffset  : 0x", fp->rip);
    // That layout keeps full 64-bit instruction and data pointers in place of selector and offset
    // pairs, so both selectors are printed as zero.
    Register("       ErrorSelector: 0x", 0);
    Register("       DataOffset   : 0x", fp->rdp);
    Register("       DataSelector : 0x", 0);
  }
}

#else

u64 FaultAddress(const siginfo_t* record, const ucontext_t*) {
  return u64(uintptr_t(record ? record->si_addr : nullptr));
}

// With a count of zero the report prints "None" for its parameters.
int FaultParameters(const siginfo_t*, const ucontext_t*, u64*) { return 0; }

// Registers are reported for the x86-64 processor only.
void WriteProcessorRecord(const ucontext_t*) {
  ErrorLog::Piece().Text("\n\n").Write();
  ErrorLog::Piece().Text("Processor Record:\n").Write();
  Line("   Context Flags: 0x", 0);
}

#endif

}  // namespace

const char* GetExceptionCodeName(u32 code) {
  // Stops at the zero code, so a code of 0 is never matched and is reported as "Unknown".
  for (const ExceptionCodeName* entry = ExceptionCodeNames; entry->code; ++entry) {
    if (entry->code == code) return entry->name;
  }
  return "Unknown";
}

u64 GetExceptionAddress(const PExceptionPointers* pointers) {
  return pointers ? FaultAddress(pointers->record, pointers->context) : 0;
}

int GetExceptionParameters(const PExceptionPointers* pointers, u64 parameters[2]) {
  return pointers ? FaultParameters(pointers->record, pointers->context, parameters) : 0;
}

void WriteExceptionReport(u32 code, const PExceptionPointers* pointers) {
  // The code interrupted by the signal may be about to read errno, and the file calls made for the
  // report can change it, so it is put back at the end.
  int savedErrno = errno;
  u64 parameters[2] = {};
  int parameterCount = GetExceptionParameters(pointers, parameters);
  WriteRecord(code, pointers ? pointers->record : nullptr, GetExceptionAddress(pointers), parameterCount,
              parameters);
  WriteProcessorRecord(pointers ? pointers->context : nullptr);
  errno = savedErrno;
}
