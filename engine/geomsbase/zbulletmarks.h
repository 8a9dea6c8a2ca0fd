// Bullet holes: the projectile routine adds a mark where a shot hits a surface whose material
// description names this object, with the description's mark image and size. The object named
// "BulletHoles" also tells each material description which of its images belongs to it.
#pragma once

#include "engine/geomsbase/zprojectmarks.h"

class ZBulletMarks : public ZProjectMarks {
 public:
  static constexpr int Capacity = 128;
  static constexpr int FreshLimit = 96;
  static constexpr int ImageCount = 32;

  ZBulletMarks(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : ZProjectMarks(info, name, node, Capacity, FreshLimit, ImageCount) {}

  // As the base, except that a sub-part without texture is skipped silently; for "BulletHoles" the
  // material description of each image's material gets the image index.
  void ClassInit() override;
  // A hole of the image index (width and height = size) at the line's hit point; nothing for an
  // index without image or a line without hit object.
  void AddMark(const ZColiLine* line, int image, float size);

 protected:
  const char* PublishedName() override { return "rBulletMarks"; }

 private:
  // The material description of the texture's material learns the image index.
  void TellMaterialDesc(const SubPartTexture& texture, int image);
};
