// What the input actions keep in a save game (locked actions and disabled maps), their listing in
// the log, and the texts menus show for input nodes.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/system/zinputactions.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zstring.h"

namespace {

constexpr int ListColumn = 25;
// Keeps the list number in the upper half at 3 or below: 0x3FFFF >> 16 = 3.
constexpr int MaxListNode = 0x3FFFF;
// Indexed by m_mode, so the order has to follow the activation mode values; a mode with nullptr
// adds nothing to the listing.
const char* const ModeNames[] = {nullptr,       "(hold)", "(tap)",     "(release)", "(fasttap)",
                                 "(doubletap)", nullptr,  "(taphold)", nullptr};

// A name field of a record: NUL-terminated, cut to fit.
void PutName(u8* at, const char* name) {
  StrCopyBounded(reinterpret_cast<char*>(at), ZInputActions::SaveNameSize, name);
}

// strnlen stops at the field's end, so a name that fills the field without a terminator does not
// run into the next field.
std::string GetName(const u8* at) {
  const char* text = reinterpret_cast<const char*>(at);
  return std::string(text, strnlen(text, ZInputActions::SaveNameSize));
}

}  // namespace

// Save games ---------------------------------------------------------------------------------------

void ZInputActions::WriteSaveRecord(ZSaveGame* writer, u32 type, const char* mapName, const char* actionName,
                                    s32 lock) {
  // Zeroed first, so no leftover stack bytes reach the save. The offsets below are the layout
  // LoadState reads (type, map name, action name, lock), so a change here needs the same change
  // there.
  u8 record[SaveRecordSize] = {};
  StoreLE32(record, type);
  PutName(record + 4, mapName);
  PutName(record + 4 + SaveNameSize, actionName);
  StoreLE32(record + 4 + 2 * SaveNameSize, u32(lock));
  writer->WriteBytes(record, sizeof record);
}

// The disabled record goes out before the skip check, so a map that skips this save leaves out its
// locks but is still recorded as disabled.
void ZInputActions::SaveState(ZSaveGame* writer) {
  for (ZActionMap* map : m_maps) {
    if (!map->IsEnabled()) WriteSaveRecord(writer, SAVERECORD_DISABLEDMAP, map->GetName(), "", 0);
    if (map->TakeSkipNextSave()) continue;
    for (ZInputActionBase* object : map->GetActions()) {
      if (object->GetKind() != ACTIONKIND_SINGLE) continue;
      auto* action = static_cast<ZInputAction*>(object);
      if (!action->m_lockBits) continue;
      // Works for one save: the lock is left out now, and with the flag cleared the next save
      // writes it again if it still holds.
      if (action->m_ignoreLockOnSave) {
        action->m_ignoreLockOnSave = 0;
        continue;
      }
      WriteSaveRecord(writer, SAVERECORD_LOCK, map->GetName(), action->GetName(), action->m_lockBits);
    }
  }
  WriteSaveRecord(writer, SAVERECORD_END, "", "", 0);
}

// Applies the records to maps and actions that exist already and passes over names it cannot find.
// Whatever has no record keeps the state it had before loading; nothing is enabled or unlocked
// first.
void ZInputActions::LoadState(ZLoadGame* reader) {
  for (;;) {
    // Past the end of the data the reader gives zeros: an end record.
    u8 record[SaveRecordSize] = {};
    reader->ReadBytes(record, sizeof record);
    u32 type = LoadLE32(record);
    if (type == SAVERECORD_END) return;
    ZActionMap* map = FindActionMap(GetName(record + 4).c_str());
    if (!map) continue;
    if (type == SAVERECORD_DISABLEDMAP) {
      map->Disable();
    } else if (type == SAVERECORD_LOCK) {
      ZInputActionBase* object = map->FindAction(GetName(record + 4 + SaveNameSize).c_str());
      if (object && object->GetKind() == ACTIONKIND_SINGLE)
        static_cast<ZInputAction*>(object)->m_lockBits = s32(LoadLE32(record + 4 + 2 * SaveNameSize));
    }
  }
}

// Listing ------------------------------------------------------------------------------------------

void ZInputActions::ListActions() {
  SysCom->SetSource(ZSRC)->Printf("%s", "");
  SysCom->SetSource(ZSRC)->Printf("------------------------------------------");
  SysCom->SetSource(ZSRC)->Printf("Defined Actions");
  for (ZActionMap* map : m_maps) ListMap(map);
  SysCom->SetSource(ZSRC)->Printf(
      "History: (-A) = Not active, (Group) = Group definition, (debugkey) = only active while debug options "
      "are "
      "active");
}

void ZInputActions::ListMap(ZActionMap* map) {
  SysCom->SetSource(ZSRC)->Printf(map->IsEnabled() ? "%s:" : "%s: (-A)", map->GetName());
  for (ZInputActionBase* object : map->GetActions()) {
    std::string line = object->GetName();
    if (object->GetKind() == ACTIONKIND_GROUP) line += "(GROUP)";
    if (!object->IsEnabled()) line += "(-A)";
    line += ' ';
    // A name of 4 letters and its space make 5 characters, padded to 25; a name that reaches past
    // the column keeps its one space.
    if (line.size() < ListColumn) line.resize(ListColumn, ' ');
    if (object->GetKind() == ACTIONKIND_GROUP) {
      const auto& members = static_cast<ZInputActionGroup*>(object)->GetMembers();
      for (size_t i = 0; i < members.size(); ++i) line += std::string(i ? ", " : "") + members[i].c_str();
    } else if (object->GetKind() == ACTIONKIND_SEQUENCE) {
      line += "(sequence)";
    } else {
      // Anything that is neither a group nor a sequence is cast to a single action, so a new kind
      // needs its own branch above.
      auto* action = static_cast<ZInputAction*>(object);
      for (size_t i = 0; i < action->m_nodes.size(); ++i) {
        const char* name = InputNodeNameFromIndex(action->m_nodes[i]);
        line += std::string(i ? ", " : "") + (name ? name : "");
      }
      if (action->m_debugKey) line += "(debugkey)";
      if (action->m_mode >= 0 && action->m_mode <= ACTIVATION_PRESS && ModeNames[action->m_mode])
        line += ModeNames[action->m_mode];
      if (action->m_lockBits) line += "(locked)";
    }
    SysCom->SetSource(ZSRC)->Printf("   %s", line.c_str());
  }
}

// Node texts ---------------------------------------------------------------------------------------

void ZInputActions::GetNodeDisplayText(zstring* out, int node) {
  *out = zstring();
  if (node < 0 || node > MaxListNode) return;
  // A node from 0x10000 up packs a list number and a position: 0x10002 is list 1, the mouse, at
  // position 2, and becomes that list's base index plus 2. A smaller number is already an index
  // over all lists.
  if (node >= 0x10000) {
    int list = node >> 16;
    int position = node & 0xFFFF;
    if (position >= InputNodeLists[list].count) return;
    node = InputNodeLists[list].baseIndex + position;
  }
  int list = 0, position = 0;
  const ZInputNode* record = InputNodeAt(node, &list, &position);
  // The closing entry of a list is counted in its range but has no name, so its index ends here
  // with an empty text.
  if (!record || !record->name) return;
  if (list == INPUTLIST_MOUSE) {
    char key[24];
    // The text keys count from 1: the left button at position 0 asks for "Button1".
    snprintf(key, sizeof key, "Button%d", position + 1);
    ZEngineDataBase* engine = EngineDataBase();
    const char* text = engine ? engine->GetLocaleText("Menu/MouseButtons", key) : nullptr;
    *out = text ? text : (record->displayName ? record->displayName : "");
    return;
  }
  *out = InputNodeDisplayName(node);
  // The keyboard's own names come in lower case for this letter.
  if (list == INPUTLIST_KEYS && *out == "\xC3\xB1") *out = "\xC3\x91";
}
