// The engine database's side of the class registry: parent resolution and the lookups.
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/zstring.h"

namespace {

// Yields null for a class of another kind, so callers can test the result instead of checking the
// kind themselves.
ZGEOMCLASSINFO* AsGeom(ZCLASSINFO* info) {
  return info->GetKind() == CLASSINFO_GEOM ? static_cast<ZGEOMCLASSINFO*>(info) : nullptr;
}

// The comparison ignores case, and among classes of the same name the one earliest in the list
// wins. The name must not be null; ResolveClassInfos checks that before it calls.
ZGEOMCLASSINFO* FirstGeomNamed(const char* name) {
  for (ZCLASSINFO* info = ClassInfoListHead; info; info = info->GetNext()) {
    ZGEOMCLASSINFO* geom = AsGeom(info);
    if (geom && StrCmpNoCase(geom->GetName(), name) == 0) return geom;
  }
  return nullptr;
}

bool NameMatches(ZCLASSINFO* info, const char* name) {
  if (StrCmpNoCase(info->GetName(), name) == 0) return true;
  if (info->GetKind() != CLASSINFO_ROUTINE) return false;
  const char* shortName = static_cast<ZROUTCLASSINFO*>(info)->GetShortName();
  return shortName && StrCmpNoCase(shortName, name) == 0;
}

}  // namespace

// Two full passes: each class drops its old resolution before the first new parent is set, so no
// link is made while an older one still stands. A parent name that fits no geom class gives a null
// parent, without a message.
void ZEngineDataBase::ResolveClassInfos() {
  for (ZCLASSINFO* info = ClassInfoListHead; info; info = info->GetNext()) info->ClearResolution();
  for (ZCLASSINFO* info = ClassInfoListHead; info; info = info->GetNext()) {
    ZGEOMCLASSINFO* geom = AsGeom(info);
    if (geom && geom->GetParentName()) geom->SetParent(FirstGeomNamed(geom->GetParentName()));
  }
}

ZCLASSINFO* ZEngineDataBase::FindClassInfo(const char* name, u32 kind) {
  // A null name skips the search and ends in the warning below.
  for (ZCLASSINFO* info = ClassInfoListHead; name && info; info = info->GetNext()) {
    if (info->GetKind() == kind && NameMatches(info, name)) return info;
  }
  ZLOG("WARNING: Unable to get class info for \"%s\"", name ? name : "");
  return nullptr;
}

ZGEOMCLASSINFO* ZEngineDataBase::FindGeomClassInfoByTypeId(u32 typeId) {
  // The class that owns the id before any test class that stands in for it.
  ZGEOMCLASSINFO* standIn = nullptr;
  for (ZCLASSINFO* info = ClassInfoListHead; info; info = info->GetNext()) {
    ZGEOMCLASSINFO* geom = AsGeom(info);
    if (!geom || geom->GetTypeId() != typeId) continue;
    if (!geom->StandsIn()) return geom;
    if (!standIn) standIn = geom;
  }
  if (standIn) return standIn;
  ZLOG("WARNING: Unable to get class info for geom type %x", typeId);
  return nullptr;
}
