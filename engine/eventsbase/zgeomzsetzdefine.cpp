/*
 * Writes one geom reference into the scene's values as a plain integer and then retires.
 * ReadProperties copies the name into engine memory because OnInit needs it later; OnInit
 * publishes the reference, frees the copy and marks the routine for removal. Without an owner or a
 * database it retires without publishing.
 */
#include "engine/eventsbase/zgeomzsetzdefine.h"

#include <cstring>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/eventsbase/zanimroutine.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zgeom.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/ccom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/dbread.h"
#include "engine/zstdlib/zmalloc.h"

ZROUT_CLASSINFO(ZGEOM_ZSetZDefine, "ZSetZDefine", "ZGEOM", 0,
                EVENT_INIT | EVENT_DEINIT | EVENT_INACTIVEOWNER);

ZGEOM_ZSetZDefine::~ZGEOM_ZSetZDefine() { FreeDefineName(); }

void ZGEOM_ZSetZDefine::FreeDefineName() {
  EngineFree(m_defineName);
  m_defineName = nullptr;
}

void ZGEOM_ZSetZDefine::ReadProperties(DBREAD* reader) {
  ZRoutineBase::ReadProperties(reader);
  m_useParent = 0;
  FreeDefineName();
  if (!reader) return;
  if (NextEntryIs(reader, DBLK_LONG)) m_useParent = reader->GetInt() != 0 ? 1 : 0;
  if (NextEntryIs(reader, DBLK_STRING)) {
    const char* text = reader->GetString();
    size_t length = text ? std::strlen(text) : 0;
    // The extra byte holds the terminator; a null or empty text becomes an empty string, which
    // OnInit treats as no name.
    m_defineName = static_cast<char*>(EngineAlloc(length + 1));
    if (m_defineName) {
      if (length) std::memcpy(m_defineName, text, length);
      m_defineName[length] = '\0';
    }
  }
}

void ZGEOM_ZSetZDefine::OnInit() {
  ZGEOM* owner = GetAttachedGeom();
  ZEngineDataBase* database = EngineDataBase();
  if (owner && database) {
    ZGEOM* published = m_useParent ? owner->GetParent() : owner;
    // The fallback is the owner's name even when the parent's reference is the one stored.
    const char* name = m_defineName && *m_defineName ? m_defineName : owner->GetName();
    if (name && *name)
      database->GetSceneCom()->SetLongTyped(name, s32(ZGEOM::RefOf(published)), COMTYPE_LONG);
  }
  FreeDefineName();
  MarkForRemoval();
}
