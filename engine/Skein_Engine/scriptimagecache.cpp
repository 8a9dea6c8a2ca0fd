/*
 * Loads compiled scripts through the host, keeps one image per file name and creates processes on
 * the shared images. A load reads the container, loads the parent chain recursively and only then
 * the body, so an image has its parent set before its own body is loaded. Creating a process with
 * a data exchange also fills its import words, and ReleaseProcessData later lets go of the objects
 * put there. A digest mismatch makes the cache refuse further loads until Clear, which destroys
 * the images and must therefore come after the processes' data is released.
 */
#include "engine/Skein_Engine/scriptimagecache.h"

#include <cstring>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/vmimageinfo.h"
#include "engine/Skein_Shared/opaquetype.h"
#include "engine/Skein_Shared/scripthostinterface.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/Skein_Shared/skeinhostdataexchange.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Where the file name starts: after the last separator (data writes '\', either is accepted).
size_t NameStart(const std::string& name) {
  size_t separator = name.find_last_of("\\/");
  return separator == std::string::npos ? 0 : separator + 1;
}

// The name without its extension; a '.' inside a folder name is no extension.
std::string WithoutExtension(const std::string& name) {
  size_t dot = name.find_last_of('.');
  // In v1.2\door the last dot is at 2 and the name starts at 5, so the dot belongs to the folder
  // and the name is returned whole.
  if (dot == std::string::npos || dot < NameStart(name)) return name;
  return name.substr(0, dot);
}

bool SameText(const std::string& a, const char* b) { return StrCmpNoCase(a.c_str(), b) == 0; }

u32 FloatBits(float value) {
  u32 bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

ScriptImageCacheEntry_t::ScriptImageCacheEntry_t() = default;

ScriptImageCacheEntry_t::~ScriptImageCacheEntry_t() = default;

// Keys that differ only in case are equal, so Door and door share one entry.
bool ScriptImageCache_t::KeyLess::operator()(const std::string& a, const std::string& b) const {
  return StrCmpNoCase(a.c_str(), b.c_str()) < 0;
}

ScriptImageCache_t::ScriptImageCache_t(ScriptHostInterface_t* host) : m_host(host) {}

ScriptImageCache_t::~ScriptImageCache_t() { Clear(); }

std::string ScriptImageCache_t::FileNameOf(const char* name) {
  // An extension gives way to .ppo and the folder stays: scripts\door.x becomes scripts\door.ppo,
  // while a null name gives just .ppo.
  return WithoutExtension(name ? name : "") + ".ppo";
}

bool ScriptImageCache_t::HasExtension(const char* name) {
  std::string text = name ? name : "";
  return WithoutExtension(text) != text;
}

// The folder is dropped, so scripts\door and other\door.ppo both give door.ppo and share whichever
// image was loaded first.
std::string ScriptImageCache_t::KeyOf(const char* name) {
  std::string file = FileNameOf(name);
  return file.substr(NameStart(file));
}

// Loading ----------------------------------------------------------------------------------------

ScriptImageCacheEntry_t* ScriptImageCache_t::LoadImage(const char* name, std::vector<std::string>* outList,
                                                       bool checkDigest) {
  if (m_refusing || !name) return nullptr;
  std::string key = KeyOf(name);
  auto found = m_entries.find(key);
  if (found != m_entries.end()) {
    // The entry is in the map before its parent is loaded, so a parent chain that leads back here
    // finds it still marked as loading.
    if (!found->second->loading) return found->second.get();
    // The script is its own ancestor: the chain would never end.
    ScriptHostPrint("ERROR: Script '%s' names itself or a script that extends it as its parent\n", name);
    Z_FAIL("no script extends itself");
    return nullptr;
  }
  auto made = std::make_unique<ScriptImageCacheEntry_t>();
  ScriptImageCacheEntry_t* entry = made.get();
  entry->key = key;
  entry->scriptName = name;
  entry->loading = true;
  m_entries.emplace(key, std::move(made));
  // A load that fails (or a fatal-error hook that unwinds through it) leaves no half-built entry.
  struct Drop {
    EntryMap& entries;
    // Refers to the local string, declared earlier and so still alive when the destructor erases
    // the entry, whose own key goes with it.
    const std::string& key;
    bool keep = false;
    ~Drop() {
      if (!keep) entries.erase(key);
    }
  } drop{m_entries, key};
  // A failure at one step skips the rest. Ancestors that loaded completely stay cached even when
  // this script fails.
  if (!ReadContainer(entry, name, FileNameOf(name)) || !LoadParent(entry, name, outList, checkDigest) ||
      !LoadBody(entry, checkDigest))
    return nullptr;
  entry->loading = false;
  drop.keep = true;
  return entry;
}

bool ScriptImageCache_t::ReadContainer(ScriptImageCacheEntry_t* entry, const char* name,
                                       const std::string& fileName) {
  ScriptHostInterface_t* host = m_host ? m_host : GetScriptHost();
  u32 size = 0;
  u8* bytes = host ? host->ReadScriptFile(fileName.c_str(), &size) : nullptr;
  if (!bytes) {
    ScriptHostPrint("ERROR: Cannot load script '%s'\n", name);
    Z_FAIL("the script file can be read");
    return false;
  }
  // Given back on every way out: a damaged image calls the fatal-error hook, which may unwind.
  struct FileBytes {
    ScriptHostInterface_t* host;
    u8* bytes;
    ~FileBytes() { host->Free(bytes); }
  } held{host, bytes};
  // Declared after the holder, the stream is destroyed before the bytes it is attached to are
  // freed.
  SerialInfo_t file;
  file.Attach(bytes, s32(size));
  return entry->container.Read(&file, fileName.c_str());
}

bool ScriptImageCache_t::LoadParent(ScriptImageCacheEntry_t* entry, const char* name,
                                    std::vector<std::string>* outList, bool checkDigest) {
  entry->image = std::make_unique<VMImageInfo_t>();
  const std::string& parentName = entry->container.GetParentName();
  if (parentName.empty()) return true;
  // The parent lies in the child's folder.
  std::string given = name;
  std::string parent = given.substr(0, NameStart(given)) + parentName;
  // A parent goes in front before its own parent is looked up, so c extending b extending a gives
  // a, b: the oldest first and the script itself left out. A script already cached adds no
  // ancestors.
  if (outList) outList->insert(outList->begin(), parent);
  ScriptImageCacheEntry_t* parentEntry = LoadImage(parent.c_str(), outList, checkDigest);
  if (!parentEntry) return false;
  entry->image->SetParent(parentEntry->image.get());
  return true;
}

bool ScriptImageCache_t::LoadBody(ScriptImageCacheEntry_t* entry, bool checkDigest) {
  bool mismatch = false;
  bool loaded = entry->image->Load(entry->container.GetBody(), checkDigest, &mismatch);
  // The body is dropped whether or not the image loaded; the container stays for its import
  // symbols.
  entry->container.ReleaseBody();
  if (mismatch) m_refusing = true;
  return loaded;
}

void ScriptImageCache_t::Clear() {
  m_entries.clear();
  m_refusing = false;
}

// Processes --------------------------------------------------------------------------------------

Process_t* ScriptImageCache_t::CreateProcess(const char* name, SkeinHostDataExchange_t* exchange,
                                             bool listMode, std::vector<std::string>* outList,
                                             bool checkDigest) {
  if (m_refusing) return nullptr;
  ScriptImageCacheEntry_t* entry = LoadImage(name, outList, checkDigest);
  if (!entry) return nullptr;
  auto* process = new Process_t(entry->image.get(), exchange, listMode);
  // Imports are looked up in the exchange and written to the data segment, so without either the
  // process is returned unbound.
  if (exchange && process->GetDataSegment()) BindImports(entry, process, exchange);
  return process;
}

OpaqueType_t* ScriptImageCache_t::ImportObject(const PpoImportSymbol_t& symbol, Process_t* process,
                                               SkeinHostDataExchange_t* exchange) {
  const char* name = symbol.name.c_str();
  const char* type = symbol.objectType.c_str();
  if (symbol.kind == PpoImportSymbol_t::KindReference) return exchange->ResolveReference(name, type, process);
  // The datum is one machine word whose meaning follows the value type: a pointer for STRING, the
  // 32 bits of the integer for LONG, the bits of the number for FLOAT, and the result of FindGeom
  // for other types. The cast through u32 keeps -1 as 0xFFFFFFFF instead of extending its sign
  // into a wider word.
  uword datum;
  if (SameText(symbol.valueType, "STRING")) {
    datum = reinterpret_cast<uword>(exchange->FindString(name));
  } else if (SameText(symbol.valueType, "LONG")) {
    datum = uword(u32(exchange->FindInt(name)));
  } else if (SameText(symbol.valueType, "FLOAT")) {
    datum = FloatBits(exchange->FindFloat(name));
  } else {
    datum = reinterpret_cast<uword>(exchange->FindGeom(name));
  }
  return process->Create(type, datum);
}

void ScriptImageCache_t::BindImports(ScriptImageCacheEntry_t* entry, Process_t* process,
                                     SkeinHostDataExchange_t* exchange) {
  if (m_refusing || !entry || !process || !exchange) return;
  for (const PpoImportSymbol_t& symbol : entry->container.GetSymbols()) {
    const char* name = symbol.name.c_str();
    switch (symbol.kind) {
      case PpoImportSymbol_t::KindValue:
        // A value of another type than LONG or FLOAT leaves its data word as it was.
        if (SameText(symbol.valueType, "LONG")) {
          process->WriteDataWord(symbol.dataOffset, u32(exchange->FindInt(name)));
        } else if (SameText(symbol.valueType, "FLOAT")) {
          process->WriteDataWord(symbol.dataOffset, FloatBits(exchange->FindFloat(name)));
        }
        break;
      case PpoImportSymbol_t::KindObject:
      case PpoImportSymbol_t::KindReference: {
        OpaqueType_t* object = ImportObject(symbol, process, exchange);
        process->WriteDataWord(symbol.dataOffset, object ? object->GetHandle() : 0);
        break;
      }
      case PpoImportSymbol_t::KindInteger:
        process->WriteDataWord(symbol.dataOffset, u32(exchange->FindInt(name)));
        break;
      default:
        ScriptHostPrint("Error: The import symbol '%s' has incomplete (unidentifiable) type", name);
        break;
    }
  }
}

void ScriptImageCache_t::ReleaseImportObject(Process_t* process, u32 dataOffset) {
  u32 handle = 0;
  if (!process->ReadDataWord(dataOffset, &handle)) return;
  if (OpaqueType_t* object = OpaqueType_t::FromHandle(handle)) object->Release();
  // Clearing the word after the release keeps it from naming an object this process no longer
  // holds a reference to.
  process->WriteDataWord(dataOffset, 0);
}

void ScriptImageCache_t::ReleaseProcessData(Process_t* process) {
  if (!process || process->GetParent() || !process->GetDataSegment()) return;
  // The symbols come from the cache entry, so after Clear there is none and nothing would be
  // released.
  ScriptImageCacheEntry_t* entry = FindEntry(process->GetImage());
  if (!entry) return;
  // Object imports hold the object the factory made for them, reference imports the one the data
  // exchange resolved: both were made for this process alone.
  for (const PpoImportSymbol_t& symbol : entry->container.GetSymbols()) {
    if (symbol.kind == PpoImportSymbol_t::KindObject || symbol.kind == PpoImportSymbol_t::KindReference)
      ReleaseImportObject(process, symbol.dataOffset);
  }
}

// Lookups ----------------------------------------------------------------------------------------

ScriptImageCacheEntry_t* ScriptImageCache_t::FindEntry(const VMImageInfo_t* image) const {
  // An entry whose container is still being read has no image yet, and a null argument would match
  // it.
  if (!image) return nullptr;
  for (const auto& [key, entry] : m_entries) {
    if (entry->image.get() == image) return entry.get();
  }
  return nullptr;
}

const char* ScriptImageCache_t::ImageKey(const VMImageInfo_t* image) const {
  ScriptImageCacheEntry_t* entry = FindEntry(image);
  if (!Z_CHECK(entry)) return nullptr;
  return entry->key.c_str();
}

const char* ScriptImageCache_t::ImageScriptName(const VMImageInfo_t* image) const {
  ScriptImageCacheEntry_t* entry = FindEntry(image);
  if (!Z_CHECK(entry)) return nullptr;
  return entry->scriptName.c_str();
}

const std::vector<PpoImportSymbol_t>& ScriptImageCache_t::ImportSymbols(const VMImageInfo_t* image) const {
  // The result is a reference, so the empty list has to outlive the call.
  static const std::vector<PpoImportSymbol_t> none;
  ScriptImageCacheEntry_t* entry = FindEntry(image);
  return entry ? entry->container.GetSymbols() : none;
}
