// A system interface whose random generator returns scripted values, for code that draws from
// SysInterface. Installs itself as SysInterface for its lifetime.
#pragma once

#include <deque>

#include "engine/system/zsysinterface.h"

class ScriptedRandomSystem : public ZSysInterface {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}

  // Values handed out in order by both float generators; 0 once they run out.
  void Push(std::initializer_list<float> values) { m_values.insert(m_values.end(), values); }
  float RandomFloat(const char*, int) override { return Next(); }
  float RandomFloatSigned(const char*, int) override { return Next(); }
  int Draws() const { return m_draws; }

 private:
  float Next() {
    ++m_draws;
    if (m_values.empty()) return 0.0f;
    float v = m_values.front();
    m_values.pop_front();
    return v;
  }
  std::deque<float> m_values;
  int m_draws = 0;
};
