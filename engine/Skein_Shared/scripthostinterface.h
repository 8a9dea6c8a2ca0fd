// Everything the script virtual machine asks of the engine: time, script files, printing, memory,
// object names and the creation of records and events. The engine implements it once; opaque
// types reach the one instance through GetScriptHost.
#pragma once

#include <cstdarg>

#include "engine/zstdlib/ztypes.h"

class OpaqueObjectSerialBuffer_t;
class OpaqueType_t;
class OpaqueUserType_t;
class Process_t;
class ScriptEvent_t;
class SerialInfo_t;

#define SKEIN_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))

class ScriptHostInterface_t {
 public:
  // The constructor makes this the process-wide host; the destructor withdraws it.
  ScriptHostInterface_t();
  ScriptHostInterface_t(const ScriptHostInterface_t&) = delete;
  ScriptHostInterface_t& operator=(const ScriptHostInterface_t&) = delete;

  virtual ~ScriptHostInterface_t();
  // Engine time in seconds.
  virtual float GetTime() = 0;
  // The whole file with a NUL appended, or null; the size excludes the NUL.
  virtual u8* ReadScriptFile(const char* name, u32* size) = 0;
  virtual void Print(const char* format, ...) SKEIN_PRINTF_LIKE(2, 3) = 0;
  // Formatting into a caller buffer, bounded by its capacity.
  virtual int FormatV(char* buffer, size_t capacity, const char* format, va_list args) = 0;
  virtual int Format(char* buffer, size_t capacity, const char* format, ...) SKEIN_PRINTF_LIKE(4, 5) = 0;
  // 0 when the name matches "*" + pattern + "*" (without regard to case).
  virtual int MatchWildcard(const char* name, const char* pattern) = 0;
  virtual const char* GetObjectName(s32 geomRef) = 0;
  virtual const char* GetMessageName(u16 messageId) = 0;
  virtual void OnProcessFinished(Process_t* process) = 0;
  virtual void* Alloc(size_t size, u32 unused) = 0;
  virtual void Free(void* memory) = 0;
  virtual void* AllocData(size_t size) = 0;
  virtual void FreeData(void* memory) = 0;
  // An object of the named type made by its factory with the value as creation datum; 0 for a type
  // the type library does not know.
  virtual OpaqueType_t* CallTypeFunction(void* unused, const char* typeName, uword value) = 0;
  virtual void UnsupportedHostOperation(uword value) = 0;
  virtual OpaqueUserType_t* CreateUserType(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) = 0;
  virtual ScriptEvent_t* CreateEventFromStream(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) = 0;
  virtual ScriptEvent_t* CreateEventById(Process_t* owner, u16 eventId, u32 argumentCount) = 0;
  virtual ScriptEvent_t* CreateEventByName(Process_t* owner, const char* eventName, u32 argumentCount) = 0;
  virtual void DeleteObject(OpaqueType_t* object) = 0;
};

// The process-wide host, or null before one is made.
ScriptHostInterface_t* GetScriptHost();

// The host's operations as opaque types use them, with plain fallbacks while no host exists (tools
// and tests that run the types alone).
void ScriptHostPrint(const char* format, ...) SKEIN_PRINTF_LIKE(1, 2);
int ScriptHostFormat(char* buffer, size_t capacity, const char* format, ...) SKEIN_PRINTF_LIKE(3, 4);
int ScriptHostFormatV(char* buffer, size_t capacity, const char* format, va_list args);
int ScriptHostMatchWildcard(const char* name, const char* pattern);
