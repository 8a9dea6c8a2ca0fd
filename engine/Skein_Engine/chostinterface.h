// The engine's side of the script host: engine time, script files through the file system,
// printing to the log (or the console), engine memory, geom and message names, and the creation of
// records and events.
#pragma once

#include "engine/Skein_Shared/scripthostinterface.h"

class ZGEOM;

class CHostInterface : public ScriptHostInterface_t {
 public:
  // Patterns longer than this are refused by MatchWildcard.
  static constexpr size_t MaxWildcardPattern = 1000;
  static constexpr size_t PrintBufferSize = 4096;

  CHostInterface() = default;
  ~CHostInterface() override = default;

  // Engine time (1/1024 s) in seconds; 0 without a system interface.
  float GetTime() override;
  // The whole file with a NUL appended, in engine memory the caller frees with Free. A relative
  // name gets the program's root folder in front. Null when the file is missing ("ERROR: Unable
  // to locate script file ...") or cannot be read whole.
  u8* ReadScriptFile(const char* name, u32* size) override;
  void Print(const char* format, ...) override SKEIN_PRINTF_LIKE(2, 3);
  int FormatV(char* buffer, size_t capacity, const char* format, va_list args) override;
  int Format(char* buffer, size_t capacity, const char* format, ...) override SKEIN_PRINTF_LIKE(4, 5);
  int MatchWildcard(const char* name, const char* pattern) override;
  // The geom's name; a geom named "Ground" answers its parent's name.
  const char* GetObjectName(s32 geomRef) override;
  const char* GetMessageName(u16 messageId) override;
  void OnProcessFinished(Process_t* process) override;
  void* Alloc(size_t size, u32 unused) override;
  void Free(void* memory) override;
  void* AllocData(size_t size) override;
  void FreeData(void* memory) override;
  OpaqueType_t* CallTypeFunction(void* unused, const char* typeName, uword value) override;
  void UnsupportedHostOperation(uword value) override;
  OpaqueUserType_t* CreateUserType(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;
  ScriptEvent_t* CreateEventFromStream(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) override;
  ScriptEvent_t* CreateEventById(Process_t* owner, u16 eventId, u32 argumentCount) override;
  ScriptEvent_t* CreateEventByName(Process_t* owner, const char* eventName, u32 argumentCount) override;
  void DeleteObject(OpaqueType_t* object) override;

  // When set, printing goes to the standard output instead of the engine log.
  void SetConsoleOutput(bool on) { m_consoleOutput = on; }
  bool GetConsoleOutput() const { return m_consoleOutput; }

  // The geom of a scene reference in the running engine database; null without one.
  static ZGEOM* GeomFromRef(s32 geomRef);

 private:
  bool m_consoleOutput = false;
};
