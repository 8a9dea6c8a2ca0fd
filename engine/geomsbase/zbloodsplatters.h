// Blood splatters: marks shaped by the surface they land on (square on floors and ceilings, long on
// walls), made only while blood is shown. A splatter made to keep its size fades the more the larger
// it is.
#pragma once

#include <vector>

#include "engine/geomsbase/zprojectmarks.h"

class ZBloodSplatters : public ZProjectMarks {
 public:
  static constexpr int Capacity = 32;
  static constexpr int FreshLimit = 16;
  static constexpr int ImageCount = 4;
  static constexpr float MinSize = 2.0f;
  // A surface whose world normal has at least this |y| is a floor or a ceiling.
  static constexpr float FloorNormalY = 0.3f;
  // Kept sizes above this fade by FadePerSize for each unit more.
  static constexpr float FadeFreeSize = 60.0f;
  static constexpr float FadePerSize = 0.0125f;

  ZBloodSplatters(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : ZProjectMarks(info, name, node, Capacity, FreshLimit, ImageCount),
        m_vertices(Capacity),
        m_sizes(Capacity) {}

  // Publishes the object again, then as the base.
  bool Load(ZLoadGame* reader) override;
  // A kept size above 60 adds to the fade (at most 1.0), then as the base.
  void SetMarkFade(int slot, float fade) override;
  void StoreMarkVertices(int slot, const u32* vertices, int count) override {
    m_vertices.Store(slot, vertices, count);
  }
  // A splatter of the image index at the line's hit point: size at least 2.0; on a floor or ceiling
  // size x 0.75 square, on a wall size x 1.5 by size x 0.6. With keep size the slot keeps the first
  // dimension and is faded by it at once. Nothing while blood is off, for an index without image or
  // for a line without hit object.
  void AddSplatter(const ZColiLine* line, int image, float size, bool keepSize);

  float GetSlotSize(int slot) const { return m_sizes[size_t(slot)]; }
  const ZMarkVertexBlocks& GetVertexBlocks() const { return m_vertices; }

 protected:
  const char* PublishedName() override { return "rBloodSplatters"; }

 private:
  // The world normal of the hit triangle (zero for a degenerate one).
  static ZVec3 HitNormal(const ZColiLine& line);

  ZMarkVertexBlocks m_vertices;
  std::vector<float> m_sizes;
};
