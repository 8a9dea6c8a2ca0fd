/*
 * Builds and tears down the scene database and answers its small requests for locale texts, class
 * tests, block release and table look-up. The constructor makes the locale tree and links the
 * class records; the destructor releases these together with the scenes, part data and lists
 * gathered since. Blocks that may lie inside the buf data are released through FreeSceneMemory,
 * which asks IsInNamePool first.
 */
#include "engine/enginedata/zenginedatabase.h"

#include <cstdio>

#include "engine/enginedata/eventlist.h"
#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/listuser.h"
#include "engine/enginedata/localetree.h"
#include "engine/enginedata/movednodelist.h"
#include "engine/enginedata/scenerecord.h"
#include "engine/enginedata/updateprofiler.h"
#include "engine/enginedata/znamehashtable.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"
#include "engine/system/zsysmem.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/linkreftab.h"
#include "engine/zstdlib/zmalloc.h"

namespace {

constexpr int SceneListRecords = 8;

}  // namespace

ZEngineDataBase::ZEngineDataBase(const char* sceneName)
    : m_sceneName(sceneName ? sceneName : ""),
      m_movedNodes(&MovedNodeList::Get()),
      m_sceneList(SceneListRecords, SceneRecordWords) {
  // The seed passes the replay recorder, so a replayed run draws the same numbers.
  if (SysInterface) SysInterface->SeedRandom(u32(SysInterface->ReadLogicCounter(ZSRC)), ZSRC);
  const char* name = m_sceneName.c_str();
  // Case does not matter: town.wl2 marks a world-file scene just as TOWN.WLD does.
  if (SuffixCompareNoCase(name, ".WLD") == 0 || SuffixCompareNoCase(name, ".WL2") == 0) m_worldFileScene = 1;
  m_localeTree = new LocaleTree();
  ResolveClassInfos();
  InstallProfileLinks();
}

ZEngineDataBase::~ZEngineDataBase() {
  UnregisterConsoleCommands();
  // Each stacked scene is restored into this database before it is unloaded, so this runs while
  // the members freed below still exist.
  UnloadStackedScenes();
  delete m_localeTree;
  // GetLocaleText tests this pointer, so a call during the rest of the teardown answers null
  // instead of reading the deleted tree.
  m_localeTree = nullptr;
  FreeCollisionParts();
  FreeObjectCollision();
  EngineFree(m_bufData);
  EngineFree(m_animData);
  ClearMessageNames();
  FreeUpdateLists();
  delete m_deletedObjects;
  ZSysCom::SetProfileLinks(ZProfileLinks());
  SetGeomStore(nullptr);
  DeleteListUser();
  UpdateProfiler::Get().Unregister();
}

const char* ZEngineDataBase::GetLocaleText(const char* section, const char* key) {
  return m_localeTree && m_localeTree->IsLoaded() ? m_localeTree->GetTextInFolder(section, key) : nullptr;
}

void ZEngineDataBase::ReleaseNestLevel() {
  // The level is unsigned: taking one from 0 would wrap to 4294967295 and leave IsNested true.
  if (m_nestLevel > 0) --m_nestLevel;
}

u16 ZEngineDataBase::AddGeomResource(uword, uword) {
  SysCom->SetSource(ZSRC)->Printf("ERROR: Trying to add geom resource when not packing.");
  Z_FAIL("geom resources are added only while packing");
  return 0;
}

bool ZEngineDataBase::ClassIsKindOf(u32 typeId, u32 kindTypeId) {
  ZGEOMCLASSINFO* info = FindGeomClassInfoByTypeId(typeId);
  return info && info->IsKindOf(kindTypeId);
}

void ZEngineDataBase::FreeMemory(void* block) { EngineFree(block); }

bool ZEngineDataBase::IsInNamePool(const void* address) {
  if (!address || !m_bufData || !SysMem) return false;
  const u8* at = static_cast<const u8*>(address);
  // The end is exclusive: for a block of 200 bytes at address 1000, 1199 is inside and 1200 is
  // not.
  return at >= m_bufData && at < m_bufData + SysMem->BlockSize(m_bufData);
}

void ZEngineDataBase::FreeSceneMemory(void* block) {
  // Without buf data the test answers false, so the block goes to EngineFree.
  if (!IsInNamePool(block)) EngineFree(block);
}

void ZEngineDataBase::RemapDataBlock(void* block, const u32* geomRefs, int geomRefCount, const u32* messages,
                                     int messageCount, bool markedOnly) {
  DBLK(block).LookupRemap(geomRefs, geomRefCount, messages, messageCount, markedOnly);
}

uword* ZEngineDataBase::FindListEntry(uword key) {
  REFTABITER it;
  m_smallTable.StartLoop(&it);
  while (uword* record = m_smallTable.GetNextRecordNoCheck(&it)) {
    if (record[0] == key) return record;
  }
  return nullptr;
}

void* ZEngineDataBase::DebugAlloc(s32 size) {
  if (size == 0 || size == -1) return nullptr;
  // The printed number starts at 0 and does not count the sizes refused above.
  printf("Newit %d %d\n", m_debugAllocCount++, size);
  return EngineAlloc(size_t(u32(size)));
}
