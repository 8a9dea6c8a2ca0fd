/*
 * Reads, saves and copies the fields of a surface description, and keeps it entered in one table
 * where others look it up: that of its parent material group or the scene's in the engine
 * database. ReadProperties ends by calling RegisterMaterial, which picks the table, and the
 * destructor takes the entry out again. The tables hold plain pointers, so a description must not
 * be deleted without leaving them. Load and CopyFrom fill the fields but do not register.
 */
#include "engine/geomsbase/zmaterialdesc.h"

#include <initializer_list>

#include "engine/enginedata/zbasegeom.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmaterialdescgroup.h"
#include "engine/system/zsysinterface.h"
#include "engine/zstdlib/dblk.h"
#include "engine/zstdlib/reftab.h"
#include "engine/zstdlib/zstring.h"

ZGEOM_CLASSINFO(ZMaterialDesc, "ZSTDOBJ", 0x2000F0, 0);

// The order of the entries is the order in which ReadProperties takes them, and the enum names
// follow the values of the SOLID_ constants from 0 on. A change here needs the same change there.
const char ZMaterialDesc::PropertyTemplate[] =
    "ZGEOMREF DebrisEnter;ZGEOMREF DebrisExit;ZGEOMREF BulletHole;TextureType Type;MaterialRef SoundMaterial;"
    "float HoleSize;enum SolidType={SOLID_IMPENETRATABLE,SOLID_NOT,SOLID_SOFT,SOLID_MEDIUM,SOLID_HARD};"
    "ZGEOMREF FootPrint;ZGEOMREF FootDust;ZGEOMREF FootDebris;ZGEOMREF TireDust;ZGEOMREF TireDebris;";

namespace {

constexpr u32 MaterialDescType = 0x2000F0;
constexpr u32 MaterialDescGroupType = 0x1000F0;
// Descriptions under such groups are kept out of every table.
const char DummiesPattern[] = "Dummies*";
// A description leaves every node query: it is switched off and loses its tree bits and 0x20000.
constexpr u32 NodeFlagsOff = 0x400;
constexpr u32 NodeFlagsCleared = 0x200FF;

}  // namespace

ZMaterialDesc::~ZMaterialDesc() {
  // The tables live on after a description is deleted: it takes itself out, so they never hold a
  // dangling entry.
  ZGEOM* parent = GetParent();
  // The exact type is compared before the cast. A group that is being destroyed deletes its
  // children while it still has this type, so they pass through here too.
  if (parent && parent->GetTypeId() == MaterialDescGroupType)
    static_cast<ZMaterialDescGroup*>(parent)->RemoveMaterial(this);
  // Runs for a description in a group or under a dummies group as well, though it never entered
  // the scene's table; TryRemove is used because the entry may be missing.
  if (ZEngineDataBase* database = EngineDataBase()) database->GetMaterialDescTable()->TryRemove(uword(this));
}

void ZMaterialDesc::RegisterMaterial() {
  ZGEOM* parent = GetParent();
  // Tested before the name, so a material group takes its descriptions even if it is itself called
  // "Dummies".
  if (parent && parent->GetTypeId() == MaterialDescGroupType) {
    static_cast<ZMaterialDescGroup*>(parent)->AddMaterial(this);
    return;
  }
  if (WildcardCompare(parent ? parent->GetShownName() : "<NONAME>", DummiesPattern) == 0) return;
  if (ZEngineDataBase* database = EngineDataBase()) database->GetMaterialDescTable()->Add(uword(this));
}

void ZMaterialDesc::ReadProperties(DBLK* block) {
  ZSTDOBJ::ReadProperties(block);
  s32 value = 0;
  for (u32* field : {&DebrisEnter, &DebrisExit, &BulletHole, &Type, &SoundMaterial}) {
    block->GetInts(&value, 1);
    *field = u32(value);
  }
  block->GetFloats(&HoleSize, 1);
  for (u32* field : {&SolidType, &FootPrint}) {
    block->GetInts(&value, 1);
    *field = u32(value);
  }
  // Blocks written before these existed end the section earlier.
  for (u32* field : {&FootDust, &FootDebris, &TireDust, &TireDebris}) {
    // The first entry that is no geom reference ends the loop, and the fields left keep their
    // values. A block that stops after FootDebris leaves TireDust and TireDebris at 0 in a new
    // description.
    if (block->GetType() != DBLK_GEOMREF) break;
    block->GetInts(&value, 1);
    *field = u32(value);
  }
  block->NextGroup();
  if (GetNode()) GetNode()->ModifyFlags(NodeFlagsOff, NodeFlagsCleared);
  // Comes last, so that the description enters its table with its type and effects already set.
  RegisterMaterial();
}

bool ZMaterialDesc::Save(ZSaveGame* writer) {
  ZSTDOBJ::Save(writer);
  // Load reads the fields in this same order, with HoleSize between the two runs, so both must
  // change together. markTextureIndex is left out, since the material group's PostInit works it
  // out.
  for (u32 field : {DebrisEnter, DebrisExit, BulletHole, Type, SoundMaterial}) writer->Write(s32(field));
  writer->Write(HoleSize);
  for (u32 field : {SolidType, FootPrint, FootDust, FootDebris, TireDust, TireDebris})
    writer->Write(s32(field));
  return true;
}

bool ZMaterialDesc::Load(ZLoadGame* reader) {
  ZSTDOBJ::Load(reader);
  s32 value = 0;
  for (u32* field : {&DebrisEnter, &DebrisExit, &BulletHole, &Type, &SoundMaterial}) {
    reader->Read(&value);
    *field = u32(value);
  }
  reader->Read(&HoleSize);
  for (u32* field : {&SolidType, &FootPrint, &FootDust, &FootDebris, &TireDust, &TireDebris}) {
    reader->Read(&value);
    *field = u32(value);
  }
  return true;
}

void ZMaterialDesc::CopyFrom(ZGEOM* other) {
  if (other && other->GetTypeId() == MaterialDescType) {
    auto* source = static_cast<ZMaterialDesc*>(other);
    DebrisEnter = source->DebrisEnter;
    DebrisExit = source->DebrisExit;
    BulletHole = source->BulletHole;
    FootPrint = source->FootPrint;
    SoundMaterial = source->SoundMaterial;
    SolidType = source->SolidType;
    HoleSize = source->HoleSize;
    Type = source->Type;
    FootDust = source->FootDust;
    FootDebris = source->FootDebris;
    TireDust = source->TireDust;
    TireDebris = source->TireDebris;
  }
  // Runs for a source of another type or a null one too; then just the material fields stay as
  // they were.
  ZGEOM::CopyFrom(other);
}
