// What the script engine module reads from data: the values a level gives a script, the text at the
// start of a compiled file, the files a script needs, and the type library's serial form.
#include <cstdio>
#include <cstring>

#include "engine/Skein_Engine/process.h"
#include "engine/Skein_Engine/scriptimagecache.h"
#include "engine/Skein_Engine/zscriptdll.h"
#include "engine/Skein_Engine/zscriptdlldata.h"
#include "engine/Skein_Shared/runtimetypelibrary.h"
#include "engine/Skein_Shared/serialinfo.h"
#include "engine/Skein_Shared/skeinhostdataexchange.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblkentry.h"
#include "engine/zstdlib/dbread.h"
#include "platform/win/pfile.h"

namespace {

// The text after an entry's tag byte; null when it does not end inside the block.
const char* TextAfterTag(const u8** at, const u8* end) {
  const u8* text = *at + 1;
  if (text >= end) return nullptr;
  const void* nul = memchr(text, 0, size_t(end - text));
  if (!nul) return nullptr;
  *at = static_cast<const u8*>(nul) + 1;
  return reinterpret_cast<const char*>(text);
}

// The entry's type; the end tag and an entry that runs past the block count as 255.
int EntryType(const DBREAD& reader, const u8* end) {
  const u8* at = reader.GetCursor();
  if (DBLKEntry::Size(at, end) == 0 || *at == DBLK_END) return DBLK_END;
  return *at & DBLK_TYPEMASK;
}

// Moves past the array elements that follow the entry just read.
void SkipArrayElements(DBREAD& reader) {
  while (reader.IsArrayElement()) {
    const u8* before = reader.GetCursor();
    reader.Skip();
    if (reader.GetCursor() == before) return;
  }
}

// Adds the value at the reader under the name; false when the fill ends here.
bool AddValue(SkeinHostDataExchange_t* exchange, DBREAD& reader, const u8* end, const char* name) {
  int type = EntryType(reader, end);
  switch (type) {
    case DBLK_FLOAT:
      exchange->AddFloat(name, float(reader.GetFloat()));
      break;
    case DBLK_LONG:
    case DBLK_GEOMREF:
    case DBLK_SNDREF:
      exchange->AddInt(name, reader.GetInt());
      break;
    case DBLK_STRING:
      exchange->AddString(name, reader.GetString());
      break;
    case DBLK_DOUBLE:
    case DBLK_FILE:
    case DBLK_DATA:
    case DBLK_GEOMREFTAB:
    case DBLK_ZMSG:
      reader.Skip();
      break;
    case DBLK_NONE:
      return false;
    default:
      ZLOG("ERROR:Script data block got unknown type %d", type);
      return false;
  }
  SkipArrayElements(reader);
  return true;
}

// The name a declaration gives its value: the word after its last blank, up to a '='. False when
// the declaration has no blank.
bool DeclaredName(const std::string& declaration, std::string* name) {
  size_t blank = declaration.find_last_of(" \t");
  if (blank == std::string::npos) return false;
  *name = declaration.substr(blank + 1);
  size_t equals = name->find_last_of('=');
  if (equals != std::string::npos) name->resize(equals);
  return true;
}

// The file name with its extension replaced by ".ppo"; a name without one is refused.
std::string CompiledName(const std::string& name) {
  Z_CHECK(ScriptImageCache_t::HasExtension(name.c_str()));
  return ScriptImageCache_t::FileNameOf(name.c_str());
}

}  // namespace

void ZScriptDll::FillDataExchange(SkeinHostDataExchange_t* exchange, DBLK* entry) {
  if (!exchange || !entry) return;
  const u8* at = entry->GetCursor();
  const u8* end = entry->GetEnd();
  // A tag byte and the script's name, a tag byte and the declarations, then the values.
  if (at >= end || !TextAfterTag(&at, end) || at >= end) return;
  const char* text = TextAfterTag(&at, end);
  if (!text) return;
  std::string declarations = text;
  DBREAD reader(const_cast<u8*>(at), end);
  // Only declarations ended by ';' count.
  for (size_t start = 0, semicolon; (semicolon = declarations.find(';', start)) != std::string::npos;
       start = semicolon + 1) {
    std::string name;
    if (!DeclaredName(declarations.substr(start, semicolon - start), &name)) return;
    if (!AddValue(exchange, reader, end, name.c_str())) return;
  }
}

const char* ZScriptDll::ReadScriptText(const char* scriptName) {
  char* text = m_data->scriptText.data();
  text[0] = 0;
  if (!scriptName) return text;
  std::string path = ScriptImageCache_t::FileNameOf(scriptName);
  FILE* file = PlatformFopen(path.c_str(), "rb");
  if (!file) return text;
  // A longer file is cut: the buffer keeps room for the terminator.
  size_t read = fread(text, 1, ScriptTextSize - 1, file);
  fclose(file);
  text[read] = 0;
  return text;
}

bool ZScriptDll::ListScriptFiles(const char* scriptName, std::vector<std::string>* names) {
  // Only a load lists the parents, so the chain is loaded afresh: the images go afterwards anyway.
  m_data->vm->ClearAll();
  std::vector<std::string> ancestors;
  Process_t* process = m_data->vm->CreateProcess(scriptName, nullptr, true, &ancestors);
  bool found = process != nullptr;
  // A list-mode process never runs: it was only made to load the chain.
  delete process;
  if (found && names) {
    names->push_back(CompiledName(scriptName));
    for (const std::string& ancestor : ancestors) names->push_back(CompiledName(ancestor));
  }
  m_data->vm->ClearAll();
  return found;
}

SerialInfo_t* ZScriptDll::CreateSerialInfo() {
  RunTimeTypeLibrary_t* library = RunTimeTypeLibrary_t::GetInstance();
  auto* stream = new SerialInfo_t();
  stream->Allocate(library->GetSerialCapacity());
  library->WriteDigestData(stream);
  return stream;
}
