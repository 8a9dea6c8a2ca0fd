/*
 * Fills an image table from the object's sub-part textures and places decals from it. ClassInit
 * stores a usable sub-part under its own index and AddMark looks it up by that index, which is
 * also the number "BulletHoles" writes into the material descriptions, so both sides must keep the
 * same numbering.
 */
#include "engine/geomsbase/zbulletmarks.h"

#include <strings.h>

#include "engine/enginedata/zenginedatabase.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zmaterialdesc.h"
#include "engine/system/zsyscom.h"
#include "engine/system/zsysinterface.h"

ZGEOM_CLASSINFO(ZBulletMarks, "ZSTDOBJ", GEOMTYPE_ZBULLETMARKS, 0);

void ZBulletMarks::ClassInit() {
  bool tellsMaterials = strcasecmp(GetShownName(), "BulletHoles") == 0;
  SubPartTexture texture;
  // The loop ends at the first index without a sub-part, while a sub-part lacking a texture id or
  // name is only passed over.
  for (int i = 0; i < GetImageCount() && GetSubPartTexture(i, &texture); ++i) {
    if (!texture.id) continue;
    if (!texture.name) {
      SysCom->SetSource(ZSRC)->Printf("NOTIFY: ZProjectMarks::ClassInit got undefined texture!");
      continue;
    }
    SetImage(i, texture.subPart);
    if (tellsMaterials) TellMaterialDesc(texture, i);
  }
}

void ZBulletMarks::TellMaterialDesc(const SubPartTexture& texture, int image) {
  ZEngineDataBase* database = EngineDataBase();
  ZMaterialDesc* desc = database ? database->FindMaterialDesc(texture.material) : nullptr;
  if (desc)
    desc->markTextureIndex = u32(image);
  else
    SysCom->SetSource(ZSRC)->Printf(
        "NOTIFY: ZProjectMarks::ClassInit got texture \"%s\" undefined material desc!", texture.name);
}

void ZBulletMarks::AddMark(const ZColiLine* line, int image, float size) {
  u32 subPart = GetImage(image);
  if (subPart) AddDecalMark(line, subPart, size, 0.0f);
}
