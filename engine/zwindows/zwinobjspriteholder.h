// The scene's pool of reusable sprites: window objects give their sprites back here and take them
// again instead of making new ones. A scene that shows window objects holds exactly one; it
// publishes itself under the scene value "rWINOBJSPRITEHOLDER", where window objects find it.
#pragma once

#include <vector>

#include "engine/geomsbase/zlist.h"

class ZWINOBJSPRITEHOLDER : public ZLIST {
 public:
  static constexpr const char* ValueName = "rWINOBJSPRITEHOLDER";
  static constexpr size_t InlineHandles = 32;

  // Publishes itself; a second holder of the scene logs both names and calls the fatal-error hook.
  ZWINOBJSPRITEHOLDER(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node);
  // Withdraws its name (when it is still its own) and frees the sprites it keeps.
  ~ZWINOBJSPRITEHOLDER() override;
  // Below a pushed scene the name is left to the pushed scene's holder; it is taken back on the pop.
  void OnSceneSuspend(bool suspended) override;

  // A kept sprite, 0 when none is kept.
  u32 Take();
  void Give(u32 handle);
  size_t GetFreeCount() const { return m_free.size(); }

 private:
  void Publish();
  // Removes the name when it names this holder.
  void Withdraw();

  std::vector<u32> m_free;
};
