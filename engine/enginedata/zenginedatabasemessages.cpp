// Message names: 16-bit message numbers given out for names at run time. A name keeps its number
// within a scene whatever its case; the names live in the system interface's string pool.
#include <cstring>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/znamehashtable.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

constexpr u32 NameTableSize = 1026;

// A copy of the text in the system interface's string pool; null, with an error line naming the
// text, when the pool has no room for it.
char* CopyToStringPool(const char* text) {
  if (!SysInterface) return nullptr;
  size_t length = strlen(text);
  char* copy = length < 0xFFFF ? SysInterface->AllocStringIfRoom(int(length + 1)) : nullptr;
  if (!copy) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: No room left in the string pool for message name \"%s\"", text);
    return nullptr;
  }
  memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

void ZEngineDataBase::CreateNameTable() {
  delete m_nameTable;
  m_nameTable = new ZNameHashTable(NameTableSize);
}

u16 EngineMessageId(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  return database && name ? database->RegisterMessageName(name, 0, ZSRC) : 0;
}

u16 ZEngineDataBase::RegisterMessageName(const char* name, u16 requested, const char*, int) {
  if (!m_nameTable) {
    CreateNameTable();
    RegisterMessageName("CAM_ENTERCAMERA", MsgCamEnter, ZSRC);
    RegisterMessageName("CAM_LEAVECAMERA", MsgCamLeave, ZSRC);
  }
  if (!name) return 0;
  zstring lower = name;
  lower.ToLower();
  uword known = 0;
  if (m_nameTable->Lookup(lower.c_str(), &known)) return u16(known);

  u16 number = requested;
  if (number == 0) {
    number = NextAutomaticNumber();
    if (number == 0) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: No free message number left for \"%s\"", name);
      return 0;
    }
  } else if (number >= MessageNameCount) {
    SysCom->SetSource(ZSRC)->Printf("ERROR: Message number %d of \"%s\" is out of range", number, name);
    return 0;
  }
  // A name the pool has no room for takes no number.
  if (!StoreMessageName(number, lower.c_str())) return 0;
  if (requested == 0) m_lastMessageNumber = number;
  return number;
}

u16 ZEngineDataBase::NextAutomaticNumber() {
  // Automatic numbers stop below the reserved numbers and never take a slot already named.
  for (u32 number = m_lastMessageNumber + 1; number < MsgCamLeave; ++number) {
    if (!m_messageNames[number]) return u16(number);
  }
  return 0;
}

bool ZEngineDataBase::StoreMessageName(u16 number, const char* lowerName) {
  char* text = CopyToStringPool(lowerName);
  if (!text) return false;
  m_messageNames[number] = text;
  m_nameTable->Insert(text, number, true);
  return true;
}

const char* ZEngineDataBase::GetMessageName(u16 number) {
  return number < MessageNameCount ? m_messageNames[number] : nullptr;
}

void ZEngineDataBase::ClearMessageNames() {
  for (char*& text : m_messageNames) {
    if (text && SysInterface) SysInterface->FreeString(text);
    text = nullptr;
  }
  delete m_nameTable;
  m_nameTable = nullptr;
  m_lastMessageNumber = 0;
}

void ZEngineDataBase::SaveMessageNames(ZSaveGame* writer) {
  writer->SelectBuffer(SAVEBUFFER_MESSAGES);
  for (const char* text : m_messageNames) writer->Write(text);
}

void ZEngineDataBase::LoadMessageNames(ZLoadGame* reader) {
  reader->SelectBuffer(SAVEBUFFER_MESSAGES);
  ClearMessageNames();
  CreateNameTable();
  for (u16 number = 0; number < MessageNameCount; ++number) {
    char* text = nullptr;
    reader->Read(&text);
    if (!text) continue;
    StoreMessageName(number, text);
    ++m_lastMessageNumber;
    EngineFree(text);
  }
}
