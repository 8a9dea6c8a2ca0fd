/*
 * Holds a table of pointers to material descriptions and finds one by its surface type.
 * Descriptions enter and leave by calling AddMaterial and RemoveMaterial themselves. PostInit then
 * goes through the table and gives each description the texture index of its bullet mark, so it
 * needs the descriptions and the mark geoms in place. Save writes the entries as references, and
 * Load turns them back into pointers, with empty entries for those that do not resolve.
 */
#include "engine/geomsbase/zmaterialdescgroup.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/geomsbase/zprojectmarks.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"

ZGEOM_CLASSINFO(ZMaterialDescGroup, "ZGROUP", 0x1000F0, 0);

namespace {

// A saved count above 1048576 or below 0 is taken as damaged, and no entries are read.
constexpr s32 MostSavedDescs = 1 << 20;

}  // namespace

// The table exists from construction on, so children can register as soon as their properties are
// read.
ZMaterialDescGroup::ZMaterialDescGroup(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
    : ZGROUP(info, name, node), m_descs(new REFTAB(DescRecords, 0)) {}

ZMaterialDescGroup::~ZMaterialDescGroup() {
  // The children go while this is still a material group, so that they leave its table; the
  // descriptions elsewhere are scene objects of their own and stay.
  DeleteChildren();
  // Deleted only after the children, whose destructors still call RemoveMaterial on it.
  delete m_descs;
  m_descs = nullptr;
}

void ZMaterialDescGroup::AddMaterial(ZMaterialDesc* desc) {
  if (m_descs) m_descs->Add(uword(desc));
}

void ZMaterialDescGroup::RemoveMaterial(ZMaterialDesc* desc) {
  if (!m_descs) return;
  REFTABITER it;
  m_descs->StartLoop(&it);
  while (uword* record = m_descs->GetNextRecordNoCheck(&it)) {
    // The walk goes on after a match, so a description that was entered twice leaves no pointer
    // behind. Removing through the iterator lets the loop continue.
    if (record[0] == uword(desc)) m_descs->RemoveAt(&it);
  }
}

ZMaterialDesc* ZMaterialDescGroup::FindByType(u32 type) {
  if (!m_descs) return nullptr;
  REFTABITER it;
  m_descs->StartLoop(&it);
  while (uword* record = m_descs->GetNextRecordNoCheck(&it)) {
    // Entries of descriptions that did not resolve when loaded are empty.
    auto* desc = reinterpret_cast<ZMaterialDesc*>(record[0]);
    // When several descriptions share a type, the first in table order wins.
    if (desc && desc->Type == type) return desc;
  }
  return nullptr;
}

void ZMaterialDescGroup::PostInit() {
  if (!m_descs) return;
  REFTABITER it;
  m_descs->StartLoop(&it);
  while (uword* record = m_descs->GetNextRecordNoCheck(&it)) {
    auto* desc = reinterpret_cast<ZMaterialDesc*>(record[0]);
    // A description without a bullet hole that resolves is passed over and keeps its texture
    // index.
    ZGEOM* marks = desc ? GeomOf(desc->BulletHole) : nullptr;
    if (!marks) continue;
    // A geom of the wrong kind is reported and skipped, and the loop goes on with the other
    // descriptions.
    if (!marks->IsKindOf(GEOMTYPE_ZBULLETMARKS)) {
      SysCom->SetSource(ZSRC)->Printf("ERROR: Bullet hole of material %s is no bullet-mark geom",
                                      desc->GetShownName());
      Z_FAIL("the bullet hole is a bullet-mark geom");
      continue;
    }
    auto* projected = dynamic_cast<ZProjectMarks*>(marks);
    // Bullet marks that are not ZProjectMarks have no texture to look up and get index 0.
    desc->markTextureIndex = projected ? projected->FindTextureForMaterial(desc->Type) : 0;
  }
}

void ZMaterialDescGroup::ReadProperties(DBLK* block) {
  ZGROUP::ReadProperties(block);
  block->NextGroup();
}

void ZMaterialDescGroup::CopyFrom(ZGEOM* other) {
  // Cleared whatever the source is: copying from a geom that is no material group leaves this
  // table empty.
  if (m_descs) m_descs->Clear();
  if (other && other->GetTypeId() == 0x1000F0 && m_descs) {
    REFTAB* source = static_cast<ZMaterialDescGroup*>(other)->m_descs;
    REFTABITER it;
    if (source) source->StartLoop(&it);
    while (uword* record = source ? source->GetNextRecordNoCheck(&it) : nullptr) m_descs->Add(record[0]);
  }
  ZGROUP::CopyFrom(other);
}

bool ZMaterialDescGroup::Save(ZSaveGame* writer) {
  ZGROUP::Save(writer);
  // The count comes first and includes empty entries, matching the walk below, which writes one
  // reference per entry. A missing table is written as 0.
  writer->Write(s32(m_descs ? m_descs->GetCount() : 0));
  REFTABITER it;
  if (m_descs) m_descs->StartLoop(&it);
  while (uword* record = m_descs ? m_descs->GetNextRecordNoCheck(&it) : nullptr)
    writer->Write(s32(RefOf(reinterpret_cast<ZMaterialDesc*>(record[0]))));
  return true;
}

bool ZMaterialDescGroup::Load(ZLoadGame* reader) {
  ZGROUP::Load(reader);
  s32 count = 0;
  reader->Read(&count);
  if (count < 0 || count > MostSavedDescs) return true;
  for (s32 i = 0; i < count; ++i) {
    s32 ref = 0;
    reader->Read(&ref);
    ZGEOM* geom = GeomOf(u32(ref));
    // A reference that gives no material description still gets an entry, a null one, so the table
    // keeps the saved count and order. FindByType and PostInit step over such entries.
    AddMaterial(geom && geom->GetTypeId() == 0x2000F0 ? static_cast<ZMaterialDesc*>(geom) : nullptr);
  }
  return true;
}
