/*
 * Keeps released sprite handles on a last-in, first-out stack, from which window objects are
 * served before new sprites are made. The constructor enters the holder's reference in the scene's
 * value table, suspension takes it out and resumption puts it back. Take and Give work on the
 * stack alone and do not consult that table. Handles still on the stack are freed with the holder.
 */
#include "engine/zwindows/zwinobjspriteholder.h"

#include "engine/drawing/zspritesystem.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsysinterface.h"
#include "engine/zwindows/zwinevent.h"

ZGEOM_CLASSINFO(ZWINOBJSPRITEHOLDER, "ZLIST", WINTYPE_ZWINOBJSPRITEHOLDER, 0);

namespace {

CCom* SceneValues() {
  ZEngineDataBase* database = EngineDataBase();
  return database ? database->GetSceneCom() : nullptr;
}

}  // namespace

ZWINOBJSPRITEHOLDER::ZWINOBJSPRITEHOLDER(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZLIST(info, name, node) {
  m_free.reserve(InlineHandles);
  CCom* values = SceneValues();
  if (!values || !node) return;
  s32 published = 0;
  values->GetLongValue(ValueName, &published);
  ZGEOM* other = published ? GeomOf(u32(published)) : nullptr;
  // A holder that finds another one published returns before Publish, so the name stays with the
  // first.
  if (other && other != this) {
    SysCom->SetSource(ZSRC)->Printf(
        "Der må kun være et objekt af typen ZWINOBJSPRITEHOLDER i scenen (der er både %s og %s)",
        other->GetShownName(), GetShownName());
    CallFatalErrorHook();
    return;
  }
  Publish();
}

ZWINOBJSPRITEHOLDER::~ZWINOBJSPRITEHOLDER() {
  Withdraw();
  if (ZSpriteSystem* sprites = GetSpriteSystem()) {
    for (u32 handle : m_free) sprites->FreeSprite(handle);
  }
}

void ZWINOBJSPRITEHOLDER::OnSceneSuspend(bool suspended) {
  if (suspended)
    Withdraw();
  else
    Publish();
}

void ZWINOBJSPRITEHOLDER::Publish() {
  if (CCom* values = SceneValues()) values->SetLongTyped(ValueName, s32(RefOf(this)), COMTYPE_GEOMREF);
}

void ZWINOBJSPRITEHOLDER::Withdraw() {
  CCom* values = SceneValues();
  if (!values) return;
  s32 published = 0;
  values->GetLongValue(ValueName, &published);
  // Without the comparison, destroying a second holder would remove the entry of the one that
  // window objects still use.
  if (published && u32(published) == RefOf(this)) values->Remove(ValueName, 0);
}

u32 ZWINOBJSPRITEHOLDER::Take() {
  if (m_free.empty()) return 0;
  const u32 handle = m_free.back();
  m_free.pop_back();
  return handle;
}

void ZWINOBJSPRITEHOLDER::Give(u32 handle) {
  // 0 is Take's answer for an empty pool, so it must not be stored as a handle.
  if (handle) m_free.push_back(handle);
}
