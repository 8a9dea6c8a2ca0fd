// A prebuilt picture: its quads and sprites come from a picture resource of the sprite system.
//
// Picture resource data (little-endian): quad count n, n quads of 40 bytes, sprite count m, m
// texture ids (the textures of the picture's sprites), m sprite records {quad count, first quad}.
// It is data from files: a resource whose counts overrun its data, whose records reach past its
// quads or whose textures lie past the texture manager's table is refused with an "ERROR:" line and
// the picture has no sprites. The quads are copied out of the resource (the colour writes of one
// picture must not change the others that show the same resource); saves name the resource. While
// a scene loads, the picture tells the database the first texture its sprites name, so a scene whose
// texture part is empty ends its load instead of showing the picture untextured.
#pragma once

#include "engine/zwindows/zwinobj.h"

class ZWINPIC : public ZWINOBJ {
 public:
  using ZWINOBJ::ZWINOBJ;

  void ReadProperties(DBLK* block) override;
  // The quad and sprite counts and the resource, not the quads.
  void SaveSprites(ZSaveGame* writer) override;
  bool LoadSprites(ZLoadGame* reader) override;
  void CopyFrom(ZGEOM* other) override;

  // Shows the picture resource of the handle; false, with the picture empty, when it is refused.
  virtual bool SetPicture(u32 handle);
  u32 GetPictureHandle() const { return m_resource; }

 private:
  u32 m_resource = 0;
};

// The geom as a picture; null for any other geom.
ZWINPIC* AsWinPic(ZGEOM* geom);
