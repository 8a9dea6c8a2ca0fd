/*
 * Keeps the list of stopped objects: IsStopped first drops entries that belong to an earlier
 * primitive buffer, then searches for the object, while Stop adds an entry and logs it.
 */
#include "engine/drawing/zdrawfaults.h"

#include <algorithm>
#include <string>

#include "engine/enginedata/zbasegeom.h"

bool ZDrawFaults::IsStopped(const ZBaseGeom* node, u32 primitive) {
  FollowBuffer();
  return !m_stopped.empty() &&
         std::find(m_stopped.begin(), m_stopped.end(), ObjectOf(node, primitive)) != m_stopped.end();
}

ZDrawFaults::Object ZDrawFaults::ObjectOf(const ZBaseGeom* node, u32 primitive) {
  // With a node, its current primitive replaces the argument, so an entry no longer matches once
  // the node's primitive changes.
  return {node, node ? node->GetPrimitive() : primitive};
}

void ZDrawFaults::Stop(const ZBaseGeom* node, u32 primitive, const ZCheckSite& check) {
  m_stopped.push_back(ObjectOf(node, primitive));
  const char* name = node ? node->GetName() : nullptr;
  const std::string object =
      name && *name ? name : "primitive " + std::to_string(ObjectOf(node, primitive).primitive);
  ZLOG("ERROR: The drawing of %s stopped%s", object.c_str(), ZFaultBoundary::AtCheck(check).c_str());
}

void ZDrawFaults::FollowBuffer() {
  const ZPrimBufferView buffer = RendererPrimBuffer();
  if (buffer == m_buffer) return;
  m_buffer = buffer;
  m_stopped.clear();
}
