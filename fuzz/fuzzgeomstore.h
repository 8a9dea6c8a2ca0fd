// The scene a fuzz target builds its fixture in: an engine database over a small geom store, handed
// to the target's system interface. Made once per run by the caller.
#pragma once

#include "engine/enginedata/geombuffer.h"
#include "engine/enginedata/zenginedatabase.h"
#include "engine/system/zsysinterface.h"

inline GeomBuffer* FuzzGeomStore(ZSysInterfacePack* system, u32 nodes, u32 dataBytes = 1 << 18) {
  auto* database = new ZEngineDataBase("fuzz");
  auto* store = new GeomBuffer(nodes * GeomBuffer::NodeStride, dataBytes, GeomBuffer::MemberListBytes, 8192);
  database->SetGeomStore(store);
  system->SetEngine(database);
  return store;
}
