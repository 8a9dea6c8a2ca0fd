// A group of actions: active when any member is.
#pragma once

#include <vector>

#include "engine/system/zinputactionbase.h"

class ZInputActionGroup : public ZInputActionBase {
 public:
  ZInputActionGroup(const char* name, ZActionMap* map) : ZInputActionBase(ACTIONKIND_GROUP, name, map) {}

  bool IsEnabled() const override { return m_enabled != 0; }
  void SetEnabled(bool flag) override { m_enabled = flag ? 1 : 0; }
  // Member names joined by "+".
  void SetMembers(const char* text);
  const std::vector<zstring>& GetMembers() const { return m_members; }

 private:
  u8 m_enabled = 1;
  std::vector<zstring> m_members;
};
