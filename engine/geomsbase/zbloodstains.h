// Blood stains: marks of the one stain image, made only while blood is shown.
#pragma once

#include "engine/geomsbase/zprojectmarks.h"

class ZBloodStains : public ZProjectMarks {
 public:
  static constexpr int Capacity = 32;
  static constexpr int FreshLimit = 24;
  static constexpr int ImageCount = 1;
  static constexpr float Extra = 10.0f;

  ZBloodStains(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node)
      : ZProjectMarks(info, name, node, Capacity, FreshLimit, ImageCount), m_vertices(Capacity) {}

  // Publishes the object again, then as the base.
  bool Load(ZLoadGame* reader) override;
  void StoreMarkVertices(int slot, const u32* vertices, int count) override {
    m_vertices.Store(slot, vertices, count);
  }
  // A stain as a bullet hole, with the extra values 10.0; nothing while blood is off.
  void AddStain(const ZColiLine* line, int image, float size);
  const ZMarkVertexBlocks& GetVertexBlocks() const { return m_vertices; }

 protected:
  const char* PublishedName() override { return "rBloodStains"; }

 private:
  ZMarkVertexBlocks m_vertices;
};
