#include "engine/system/zsysinterface.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/cconfiguration.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zstdlib/zdllbase.h"
#include "engine/zstdlib/zmalloc.h"
#include "engine/zwindows/zwindowobject.h"

ZSysInterface* SysInterface = nullptr;
ZScriptDll* ScriptEngine = nullptr;
ScriptInterfaceModule* ScriptInterfaces = nullptr;

namespace {

// The pool's main user is the engine database's message-name registry: room for every one of its
// 1026 numbers to name a text of 60 characters (80 bytes with the entry's size and guard and the
// block's header, in 16-byte steps), which a whole game's names fit with room to spare.
constexpr u32 StringPoolSize = 96 * 1024;
constexpr u32 StringPoolEntries = 2048;
constexpr char StringGuard = 'Z';
constexpr size_t DebugTextSize = 1024;

}  // namespace

ZSysInterface::ZSysInterface() {
  memset(m_keys, 0, sizeof m_keys);
  memset(m_inputs, 0, sizeof m_inputs);
  SysInterface = this;
  // References resolve through the system interface's database.
  ZBaseGeom::NoteRefEnd();
}

ZSysInterface::~ZSysInterface() {
  DeleteConfiguration();
  DeleteInputActions();
  // The engine database is the system interface's, whether or not an engine run installed it.
  delete m_engine;
  m_engine = nullptr;
  delete m_stringPool;
  EngineFree(m_stringPoolBlock);
  // The console made for the option "EnableConsole"; a console set from outside is not ours.
  if (m_console == m_ownConsole) m_console = nullptr;
  delete m_ownConsole;
  m_ownConsole = nullptr;
  if (SysInterface == this) SysInterface = nullptr;
  ZBaseGeom::NoteRefEnd();
}

ZSysInterfacePack::ZSysInterfacePack() {}

void ZSysInterface::CreateConfiguration() {
  DeleteConfiguration();
  m_configuration = new (std::nothrow) CConfiguration();
}

void ZSysInterface::DeleteConfiguration() {
  delete m_configuration;
  m_configuration = nullptr;
}

void ZSysInterface::CreateInputActions() {
  DeleteInputActions();
  m_inputActions = new (std::nothrow) ZInputActions();
}

void ZSysInterface::DeleteInputActions() {
  delete m_inputActions;
  m_inputActions = nullptr;
}

void ZSysInterface::SetEngine(ZEngineDataBase* database) {
  if (m_engine == database) return;
  delete m_engine;
  m_engine = database;
  ZBaseGeom::NoteRefEnd();
}

// Modules ---------------------------------------------------------------------------------------

void ZSysInterface::AddModule(ZDllBase* module) {
  if (module) m_modules.push_back(module);
}

bool ZSysInterface::ReleaseModule(ZDllBase* module) {
  if (!module) return false;
  // A released module must not stay behind in the list the shutdown walks.
  m_modules.erase(std::remove(m_modules.begin(), m_modules.end(), module), m_modules.end());
  module->ClearModuleHandle();
  delete module;
  return true;
}

void ZSysInterface::ReleaseModuleList() {
  // Modules that answer the flag go first; each release starts the walk again.
  for (bool released = true; released;) {
    released = false;
    for (ZDllBase* module : m_modules) {
      if (module->GetDllFlag()) {
        released = ReleaseModule(module);
        break;
      }
    }
  }
  while (!m_modules.empty()) ReleaseModule(m_modules.front());
}

// Window objects --------------------------------------------------------------------------------

void ZSysInterface::LinkWindowObject(ZWindowObject* object) {
  object->SetNext(m_windowObjects);
  m_windowObjects = object;
}

void ZSysInterface::UnlinkWindowObject(ZWindowObject* object) {
  ZWindowObject* previous = nullptr;
  for (ZWindowObject* current = m_windowObjects; current; previous = current, current = current->GetNext()) {
    if (current != object) continue;
    if (previous) {
      previous->SetNext(current->GetNext());
    } else {
      m_windowObjects = current->GetNext();
    }
    return;
  }
}

void ZSysInterface::DeleteWindowObjects() {
  while (ZWindowObject* head = m_windowObjects) {
    ZWindowObject* next = head->GetNext();
    delete head;
    // An object that did not unlink itself must not be deleted twice.
    if (m_windowObjects == head) m_windowObjects = next;
  }
}

void ZSysInterface::NotifyWindowObjectsA(uword a, uword b, uword c) {
  for (ZWindowObject* object = m_windowObjects; object; object = object->GetNext()) {
    if (ZWindowEventSink* sink = object->GetEventSink()) sink->NotifyA(a, b, c);
  }
}

void ZSysInterface::NotifyWindowObjectsB(uword a, uword b, uword c) {
  for (ZWindowObject* object = m_windowObjects; object; object = object->GetNext()) {
    if (ZWindowEventSink* sink = object->GetEventSink()) sink->NotifyB(a, b, c);
  }
}

void ZSysInterface::DebugTextAt(ZWindowObject* object, int x, int y, const char* format, ...) {
  if (!HasDebugOptions() || !object) return;
  char text[DebugTextSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  object->PrintAt(x, y, text);
}

void ZSysInterface::DebugText(int x, int y, const char* format, ...) {
  if (!HasDebugOptions()) return;
  char text[DebugTextSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  for (ZWindowObject* object = m_windowObjects; object; object = object->GetNext())
    object->PrintAt(x, y, text);
}

void ZSysInterface::DebugLine(const char* format, ...) {
  if (!HasDebugOptions()) return;
  char text[DebugTextSize];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  for (ZWindowObject* object = m_windowObjects; object; object = object->GetNext()) object->PrintLine(text);
}

// String pool -----------------------------------------------------------------------------------

// Each entry: a 16-bit entry size, the text, and a guard byte as its last byte.
char* ZSysInterface::AllocString(int length) {
  char* text = AllocStringIfRoom(length);
  if (!text) {
    SysCom->SetSource(ZSRC)->Printf("String alloc is full!");
    Z_FAIL("the string pool has room for the text");
  }
  return text;
}

char* ZSysInterface::AllocStringIfRoom(int length) {
  if (!m_stringPool) {
    // The sub-allocator keeps its table of free ranges at the start of the block it is given, so
    // the block is that much larger than the pool itself.
    u32 tableBytes = StringPoolEntries * u32(sizeof(ZMallocSimple::Link));
    m_stringPoolBlock = static_cast<u8*>(EngineAlloc(StringPoolSize + tableBytes));
    if (m_stringPoolBlock) {
      m_stringPool =
          new (std::nothrow) ZMallocSimple(m_stringPoolBlock, StringPoolSize + tableBytes, StringPoolEntries);
    }
  }
  u32 size = length >= 0 && length < 0xFFFC ? u32(length + 4) & ~1u : 0;
  u8* entry = m_stringPool && size ? static_cast<u8*>(m_stringPool->Alloc(size)) : nullptr;
  if (!entry) return nullptr;
  u16 entrySize = u16(size);
  memcpy(entry, &entrySize, sizeof entrySize);
  entry[size - 1] = StringGuard;
  return reinterpret_cast<char*>(entry + sizeof entrySize);
}

void ZSysInterface::FreeString(char* text) {
  if (!Z_CHECK(m_stringPool)) return;
  u8* entry = reinterpret_cast<u8*>(text) - sizeof(u16);
  u16 size = 0;
  bool inside = text && m_stringPool->Contains(entry);
  if (inside) memcpy(&size, entry, sizeof size);
  if (!Z_CHECK(inside && size >= 4 && m_stringPool->Contains(entry + size - 1) &&
               entry[size - 1] == StringGuard))
    return;
  m_stringPool->Free(entry);
}

// Paths -----------------------------------------------------------------------------------------

zstring ZSysInterface::GetProjectFolderName() {
  // The first folder after the drive: "X:\Folder\..." gives "Folder".
  const char* path = m_projectPath.c_str();
  const char* colon = strrchr(path, ':');
  if (!colon) return zstring();
  const char* start = strchr(colon, '\\');
  const char* end = start ? strchr(start + 1, '\\') : nullptr;
  if (!end) return zstring();
  std::string name(start + 1, end);
  return zstring(name.c_str());
}

zstring ZSysInterface::GetProjectDrivePath() {
  zstring folder = GetProjectFolderName();
  if (!folder.length()) return zstring();
  return zstring("P:\\") + folder;
}

zstring ZSysInterface::GetTextureMapsPath() {
  zstring base = m_texturePath.length() ? m_texturePath : GetProjectDrivePath();
  return base + "\\TextureMaps";
}

zstring ZSysInterface::GetLocalePath() {
  zstring locale;
  if (GetOption("Locale", &locale)) return m_projectPath + "Locale\\" + locale;
  return m_projectPath + "Locale";
}

zstring ZSysInterface::MakeFullPath(const char* path) {
  if (!path) return zstring();
  // A path from this machine's own folders ("/home/...") is absolute too.
  bool relative =
      strlen(path) > 1 && path[1] != ':' && !(path[0] == '\\' && path[1] == '\\') && path[0] != '/';
  if (relative && m_projectPath.length()) return m_projectPath + path;
  return zstring(path);
}

zstring ZSysInterface::ResolvePath(const char* name) {
  if (!name || !*name) return zstring();
  if (strchr(name, ':')) return zstring(name);
  return GetScenesPath() + "\\" + name;
}

// Random numbers --------------------------------------------------------------------------------

void ZSysInterface::SeedRandom(u32 seed, const char*, int) {
  m_randomSeed = seed;
  m_seeded = 1;
}

s32 ZSysInterface::Random(const char*, int) {
  m_randomSeed = m_randomSeed * 69069u + 1u;
  return (s32(m_randomSeed) >> 8) & 0x7FFF;
}

float ZSysInterface::RandomFloat(const char* file, int line) {
  return float(Random(file, line)) * 3.0518509e-05f;
}

float ZSysInterface::RandomFloatSigned(const char* file, int line) {
  return float(Random(file, line) - 16384) * (1.0f / 16384.0f);
}

uword ZSysInterface::ReplayValue(void*, u32, u32, const char*, int) { return 0; }

void ZSysInterface::CheckReplayValue(const void* data, u32 size, const char* file, int line) {
  constexpr u32 MaxChecked = 1000;
  if (!data || size > MaxChecked) return;
  u8 copy[MaxChecked];
  memcpy(copy, data, size);
  ReplayValue(copy, size, REPLAY_CHECK, file, line);
  // Only a playback changes the copy.
  if (memcmp(copy, data, size) != 0) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Calculated value does not match value when recording");
  }
}
