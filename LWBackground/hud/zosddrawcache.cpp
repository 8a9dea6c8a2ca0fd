#include "LWBackground/zosddrawcache.h"

#include "engine/drawing/zviewbase.h"

void ZOSDSpriteDraw::HandTo(ZViewBase* view) const {
  if (onPlane)
    view->DrawSpriteOnPlane(sprite, record, quads, pos, layer);
  else
    view->DrawSprite(sprite, record, quads, mat, pos, layer);
}

void ZOSDDrawCache::Draw(Lists lists, Stand stand) {
  stand.changes = ZOSDSpriteList::ChangeCount();
  if (!(stand == m_stand)) {
    m_kept = false;
    DrawAll(lists, stand);
  } else if (m_kept) {
    HandOn(stand);
  } else {
    DrawAndKeep(lists, stand);
  }
  // What the pass changed (layouts; the parts of widgets drawn anew) is in what it drew.
  m_stand = stand;
  m_stand.changes = ZOSDSpriteList::ChangeCount();
}

void ZOSDDrawCache::Forget() {
  m_entries.clear();
  m_kept = false;
  m_stand = {};
}

void ZOSDDrawCache::DrawAll(Lists lists, const Stand& stand) {
  for (const std::vector<ZOSDWidget*>* list : lists)
    for (ZOSDWidget* widget : *list) widget->Draw(stand.view, stand.camera);
}

void ZOSDDrawCache::DrawAndKeep(Lists lists, const Stand& stand) {
  m_entries.clear();
  for (const std::vector<ZOSDWidget*>* list : lists) {
    for (ZOSDWidget* widget : *list) {
      const bool drew = widget->Draw(stand.view, stand.camera) != 0;
      // Written in place: a draw copied in from the widget's writes would wait on them.
      Entry& entry = m_entries.emplace_back();
      if (!widget->KeepDraw(&entry.draw))
        entry.drawnAnew = widget;
      else if (!drew)
        m_entries.pop_back();
    }
  }
  m_kept = true;
}

void ZOSDDrawCache::HandOn(const Stand& stand) {
  for (const Entry& entry : m_entries) {
    if (entry.drawnAnew)
      entry.drawnAnew->Draw(stand.view, stand.camera);
    else
      entry.draw.HandTo(stand.view);
  }
}
