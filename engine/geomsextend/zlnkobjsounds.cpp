// ZLNKOBJ's anim sounds: ready-made groups of sound sources in the scene's lists "AnimSound" and
// "AnimSoundAllLevels", named after the set and the animation, copied next to the object when an
// animation with sounds starts or loops, carried along with it and deleted when replaced. Three
// channels keep the live copies: animations with header flag 0x20, with 0x10, and all others.
#include <cstring>

#include "engine/audio/soundengine/zsoundobject.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zgroup.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zsndobj.h"
#include "engine/geomsextend/zlnkobj.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

namespace {

ZGEOM* NamedSceneGeom(const char* name) {
  ZEngineDataBase* database = EngineDataBase();
  s32 ref = 0;
  if (database) database->GetSceneCom()->GetLongValue(name, &ref);
  return ref ? ZGEOM::GeomOf(u32(ref)) : nullptr;
}

// The node's children that are sound sources.
template <class Visit>
void ForEachSoundSource(ZGEOM* group, Visit visit) {
  for (ZBaseGeom* child = group->GetNode()->GetFirstChild(); child; child = child->GetNextSibling()) {
    ZGEOM* geom = child->GetOwner();
    if (geom && geom->IsKindOf(GEOMTYPE_ZSNDOBJ) && !visit(static_cast<ZSNDOBJ*>(geom))) return;
  }
}

}  // namespace

void ZLNKOBJ::LoadAnimSounds() {
  ZEngineDataBase* database = EngineDataBase();
  ZROOM* root = database ? database->GetRootGroup() : nullptr;
  m_animSoundList = NamedSceneGeom("AnimSound");
  if (!m_animSoundList && root) m_animSoundList = root->FindChild("AnimSound");
  if (ZGEOM* all = NamedSceneGeom("AnimSoundAllLevels")) m_animSoundListAll = all;
}

ZGEOM* ZLNKOBJ::FindAnimSoundGroup(const char* fileName, const char* animName, ZGEOM* list) {
  if (!list || !list->IsGroup() || !fileName || !animName) return nullptr;
  const char* base = strrchr(fileName, '\\');
  base = base ? base + 1 : fileName;
  char name[AnimSoundGroupCapacity];
  const size_t length = strlen(base);
  // The file name without its extension (its last four characters).
  const int kept = length > 4 ? int(length - 4) : 0;
  const int written = snprintf(name, sizeof name, "%.*s_%s", kept, base, animName);
  if (written < 0 || size_t(written) >= sizeof name)
    ZLOG("WARNING: Anim sound group name of %s:%s is longer than %u bytes: cut", base, animName,
         AnimSoundGroupCapacity - 1);
  return static_cast<ZGROUP*>(list)->FindChild(name);
}

int ZLNKOBJ::ChannelOf(u32 headerFlags) const {
  if (headerFlags & ZAnimRecord::SoundChannel1) return 0;
  return (headerFlags & ZAnimRecord::Protected) ? 1 : 2;
}

ZGEOM* ZLNKOBJ::SoundGroupOf(u32 ref) const { return ref ? GeomOf(ref) : nullptr; }

void ZLNKOBJ::StartAnimSound(const char* animName, u32 headerFlags) {
  if (!(headerFlags & ZAnimRecord::HasSounds)) return;
  StopAnimSound(animName, headerFlags);
  ZGEOM* found = nullptr;
  for (ZGEOM* list : {m_animSoundList, m_animSoundListAll}) {
    for (ZAnimFile* set : {m_animSets[1], m_animSets[0]}) {
      const char* file = set ? set->GetAnimData() : nullptr;
      if (!found && list && file && *file) found = FindAnimSoundGroup(file, animName, list);
    }
  }
  ZGEOM* parent = found ? found->GetParent() : nullptr;
  if (!parent || !parent->IsGroup()) return;
  ZGEOM* copy = found->DuplicateAndInit(static_cast<ZGROUP*>(parent), nullptr, nullptr, nullptr, nullptr,
                                        nullptr, true);
  if (!copy) return;
  ForEachSoundSource(copy, [](ZSNDOBJ* source) {
    if (ZSoundObject* record = source->GetRecord()) record->flags |= AnimSoundFlag;
    return true;
  });
  if (ZROOM* room = GetNode() ? GetNode()->GetRoom() : nullptr) room->AddChildGeom(copy, false, true);
  const u32 ref = RefOf(copy);
  copy->Activate();
  copy->ReceiveMessage(m_animSoundMessage, 0, nullptr);
  // The copy's routines may have ended it already.
  if (GeomOf(ref) == copy) m_soundChannels[ChannelOf(headerFlags)] = ref;
}

void ZLNKOBJ::UpdateAnimSounds() {
  ZGEOM* carrier = PlacementCarrier();
  for (u32 ref : m_soundChannels) {
    ZGEOM* group = SoundGroupOf(ref);
    if (!group) continue;
    ZMat3 mat;
    ZVec3 pos;
    carrier->GetWorldMatPos(&mat, &pos);
    // Advanced by the frame's root motion as the character's group is.
    const ZVec3 moved = pos + mat.LocalToParent(m_rootPosDelta);
    ZMat3 turned;
    Mat3MultiplyTo(turned, m_rootRotDelta, mat);
    group->SetRootTM(turned, moved);
  }
}

bool ZLNKOBJ::IsAnimSoundDone(u32 ref) {
  ZGEOM* group = SoundGroupOf(ref);
  if (!group) return true;
  bool done = true;
  ForEachSoundSource(group, [&done](ZSNDOBJ* source) {
    const ZSoundObject* record = source->GetRecord();
    if (record && !(record->flags & 0x8) && record->timeLeft > 0.0f) done = false;
    return done;
  });
  return done;
}

bool ZLNKOBJ::AreAnimSoundsDone() {
  for (u32 ref : m_soundChannels) {
    if (!IsAnimSoundDone(ref)) return false;
  }
  return true;
}

void ZLNKOBJ::StopAnimSound(const char*, u32 headerFlags) {
  u32& ref = m_soundChannels[ChannelOf(headerFlags)];
  if (ZGEOM* group = SoundGroupOf(ref)) group->GetNode()->Delete();
  ref = 0;
}

void ZLNKOBJ::StopAllAnimSounds() {
  for (u32& ref : m_soundChannels) {
    if (ZGEOM* group = SoundGroupOf(ref)) group->GetNode()->Delete();
    ref = 0;
  }
}
