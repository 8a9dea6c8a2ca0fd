/*
 * Connects the script engine to the running game by forwarding its requests for memory, files,
 * text output, names and new objects. Most methods are thin, and their main work is to answer null
 * or a fixed text when an engine part is absent. Object names go through GeomFromRef, while Print
 * and Format share FormatV. The m_consoleOutput flag selects both the formatter and the
 * destination of printed text.
 */
#include "engine/Skein_Engine/chostinterface.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/Skein_Engine/opaqueusertype.h"
#include "engine/Skein_Engine/scriptevent.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/Skein_Shared/opaquefactory.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/scriptexception.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zengineclock.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysfile.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zstdlib/zstring.h"

ZGEOM* CHostInterface::GeomFromRef(s32 geomRef) {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GeomFromRef(geomRef) : nullptr;
}

float CHostInterface::GetTime() { return EngineSeconds(); }

// On success the caller owns the returned buffer, which comes from EngineAlloc. On failure the
// answer is null and the size, if asked for, is 0.
u8* CHostInterface::ReadScriptFile(const char* name, u32* size) {
  if (size) *size = 0;
  zstring path = SysInterface ? SysInterface->MakeFullPath(name) : zstring(name);
  if (!SysFile || !SysFile->Exists(path.c_str())) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Unable to locate script file '%s'", path.c_str());
    return nullptr;
  }
  s32 length = SysFile->GetSize(path.c_str());
  if (length < 0) return nullptr;
  // One extra byte is reserved for the terminator: a 10-byte file takes 11 bytes, bytes[10]
  // becomes 0 and the reported size stays 10.
  auto* bytes = static_cast<u8*>(EngineAlloc(size_t(length) + 1));
  if (!bytes) return nullptr;
  // A short read counts as failure, so the buffer is freed here and the caller never sees a partly
  // filled script.
  if (SysFile->ReadFile(path.c_str(), bytes, length, 0) != length) {
    EngineFree(bytes);
    return nullptr;
  }
  bytes[length] = 0;
  if (size) *size = u32(length);
  return bytes;
}

void CHostInterface::Print(const char* format, ...) {
  char text[PrintBufferSize];
  va_list args;
  va_start(args, format);
  FormatV(text, sizeof text, format, args);
  va_end(args);
  if (m_consoleOutput) {
    fputs(text, stdout);
    // With a null argument, fflush flushes all open output streams, not just stdout.
    fflush(nullptr);
  } else if (SysCom) {
    // The finished text is passed as data behind "%s", so a percent sign left in it is not read as
    // a format again.
    SysCom->SetSource(ZSRC)->Printf("%s", text);
  }
}

int CHostInterface::FormatV(char* buffer, size_t capacity, const char* format, va_list args) {
  // vsnprintf answers the length the whole text needs, even when it was cut: "abcdef" with
  // capacity 4 stores "abc" and returns 6. The argument list is used up here, so a caller must not
  // read it again.
  if (m_consoleOutput) return vsnprintf(buffer, capacity, format, args);
  return ZSysCom::FormatBounded(buffer, capacity, format, args);
}

int CHostInterface::Format(char* buffer, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = FormatV(buffer, capacity, format, args);
  va_end(args);
  return n;
}

int CHostInterface::MatchWildcard(const char* name, const char* pattern) {
  // A null or overlong pattern gives -1 before any comparison is made.
  if (!pattern || strlen(pattern) > MaxWildcardPattern) return -1;
  // The added stars let the pattern match anywhere in the name: "door" becomes "*door*", which
  // fits "frontdoor2".
  std::string wrapped = std::string("*") + pattern + "*";
  return WildcardCompare(name ? name : "", wrapped.c_str());
}

// The result is either a literal or the geom's own name, so the caller must not free it.
const char* CHostInterface::GetObjectName(s32 geomRef) {
  ZGEOM* geom = GeomFromRef(geomRef);
  if (!geom) return "<Unable to resolve object name>";
  const char* name = geom->Name();
  // Ground pieces carry their owner's name one level up.
  if (name && StrCmpNoCase(name, "Ground") == 0) {
    ZGEOM* parent = geom->GetParent();
    // Only one level is climbed, and a "Ground" piece without a parent ends up as "<NONAME>".
    name = parent ? parent->Name() : nullptr;
  }
  return name ? name : "<NONAME>";
}

const char* CHostInterface::GetMessageName(u16 messageId) {
  // Id 0 stands for no message and is answered without a lookup.
  if (messageId == 0) return nullptr;
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetMessageName(messageId) : nullptr;
}

void CHostInterface::OnProcessFinished(Process_t* process) {
  if (ScriptEngine) ScriptEngine->OnProcessFinished(process);
}

// The second parameter is ignored. Alloc and AllocData both draw on the engine allocator, and
// their matching free methods accept null.
void* CHostInterface::Alloc(size_t size, u32) { return EngineAlloc(size); }

void CHostInterface::Free(void* memory) {
  if (memory) EngineFree(memory);
}

void* CHostInterface::AllocData(size_t size) { return EngineAlloc(size); }

void CHostInterface::FreeData(void* memory) {
  if (memory) EngineFree(memory);
}

OpaqueType_t* CHostInterface::CallTypeFunction(void*, const char* typeName, uword value) {
  // GetIfExists is used so that a query works only with a library already present. A missing
  // library, type name, type or factory all answer null.
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::GetIfExists();
  RunTimeTypeEntry_t* type = library && typeName ? library->FindType(typeName) : nullptr;
  if (!type || !type->GetFactory()) return nullptr;
  return type->GetFactory()->Create(typeName, value);
}

void CHostInterface::UnsupportedHostOperation(uword) { RaiseScriptException(ZSRC, "FIX"); }

OpaqueUserType_t* CHostInterface::CreateUserType(SerialInfo_t* stream, OpaqueObjectSerialBuffer_t* buffer) {
  return OpaqueUserType_t::CreateFromStream(stream, buffer);
}

ScriptEvent_t* CHostInterface::CreateEventFromStream(SerialInfo_t* stream,
                                                     OpaqueObjectSerialBuffer_t* buffer) {
  return ScriptEvent_t::CreateFromStream(stream, buffer);
}

ScriptEvent_t* CHostInterface::CreateEventById(Process_t* owner, u16 eventId, u32 argumentCount) {
  // The owner is handed over as a plain integer. The type of the third argument, id or name, picks
  // the constructor in this method and the next.
  return new ScriptEvent_t(argumentCount, reinterpret_cast<uword>(owner), eventId);
}

ScriptEvent_t* CHostInterface::CreateEventByName(Process_t* owner, const char* eventName, u32 argumentCount) {
  return new ScriptEvent_t(argumentCount, reinterpret_cast<uword>(owner), eventName);
}

void CHostInterface::DeleteObject(OpaqueType_t* object) {
  // The object carries out its own deletion, so the pointer must not be used afterwards. Null is
  // ignored.
  if (object) object->DeleteObject(object);
}
