// The compiled images the virtual machine has loaded, each once, by key: the script's file name
// without folder, with the extension ".ppo" (compared without regard to case), so that "Guard" and
// "Scripts\GUARD.ppo" share one image. Loading an image loads its chain of parents; making a
// process binds the script's imports from the geom's data exchange.
//
// When an image was compiled against another type library while checking is on, the cache refuses:
// no further image is loaded, no process made and no import bound until it is cleared.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Skein_Engine/ppofile.h"

class OpaqueType_t;
class Process_t;
class ScriptHostInterface_t;
class SkeinHostDataExchange_t;
class VMImageInfo_t;

struct ScriptImageCacheEntry_t {
  ScriptImageCacheEntry_t();
  ~ScriptImageCacheEntry_t();

  std::string key;
  // The name the script was first asked for, folders included: a saved game names the image by it,
  // so that loading finds the file where the scene found it.
  std::string scriptName;
  // The container: its names, the import symbols and, while the image is read, the body.
  PpoFile_t container;
  std::unique_ptr<VMImageInfo_t> image;
  // Set while the entry's parents load; meeting it again then means the chain is a cycle.
  bool loading = false;
};

class ScriptImageCache_t {
 public:
  explicit ScriptImageCache_t(ScriptHostInterface_t* host);
  ScriptImageCache_t(const ScriptImageCache_t&) = delete;
  ScriptImageCache_t& operator=(const ScriptImageCache_t&) = delete;
  ~ScriptImageCache_t();

  // "Scripts\Level1\Guard.txt" and "guard" both give "Guard.ppo"-like keys.
  static std::string KeyOf(const char* name);
  // The name with its extension replaced by ".ppo" (folders kept); a name without one gets it.
  static std::string FileNameOf(const char* name);
  // Whether the file part of the name has an extension.
  static bool HasExtension(const char* name);

  // The entry of the script, loaded with its parents when it is not cached. With an out list, the
  // names of the parents are put in front of it, so that the list runs from the root-most ancestor
  // to the direct parent. Null while refusing, and when the file is missing or damaged or its
  // chain of parents comes back to it (each reported; the entries of a failed chain are dropped).
  ScriptImageCacheEntry_t* LoadImage(const char* name, std::vector<std::string>* outList, bool checkDigest);
  // A process of the script; in list mode it has no data segment. With a data exchange its imports
  // are bound. Null while refusing or when the image does not load.
  Process_t* CreateProcess(const char* name, SkeinHostDataExchange_t* exchange, bool listMode,
                           std::vector<std::string>* outList, bool checkDigest);
  // Stores each import symbol's value in the process's data segment.
  void BindImports(ScriptImageCacheEntry_t* entry, Process_t* process, SkeinHostDataExchange_t* exchange);
  // The objects a top-level process's imports hold are released (their words cleared).
  void ReleaseProcessData(Process_t* process);
  // Deletes every image and clears the refusal.
  void Clear();

  // The entry that holds the image; null for an image the cache does not hold.
  ScriptImageCacheEntry_t* FindEntry(const VMImageInfo_t* image) const;
  // The key and the script name of a cached image; an image not in the cache calls the fatal-error
  // hook and answers null.
  const char* ImageKey(const VMImageInfo_t* image) const;
  const char* ImageScriptName(const VMImageInfo_t* image) const;
  // The import symbols of a cached image, in file order (empty for an image the cache does not hold).
  const std::vector<PpoImportSymbol_t>& ImportSymbols(const VMImageInfo_t* image) const;

  bool IsRefusing() const { return m_refusing; }
  u32 GetImageCount() const { return u32(m_entries.size()); }

 private:
  struct KeyLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using EntryMap = std::map<std::string, std::unique_ptr<ScriptImageCacheEntry_t>, KeyLess>;

  // The steps of a load, each false (after its report) when the image cannot be used.
  bool ReadContainer(ScriptImageCacheEntry_t* entry, const char* name, const std::string& fileName);
  bool LoadParent(ScriptImageCacheEntry_t* entry, const char* name, std::vector<std::string>* outList,
                  bool checkDigest);
  bool LoadBody(ScriptImageCacheEntry_t* entry, bool checkDigest);
  // The data-segment word of an import, released and cleared.
  void ReleaseImportObject(Process_t* process, u32 dataOffset);
  OpaqueType_t* ImportObject(const PpoImportSymbol_t& symbol, Process_t* process,
                             SkeinHostDataExchange_t* exchange);

  ScriptHostInterface_t* m_host;
  EntryMap m_entries;
  bool m_refusing = false;
};
