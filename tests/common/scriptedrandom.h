// Scripted random draws for code that draws from SysInterface. ScriptedRandom<System> lays them over
// a system interface class: once scripting is on, both float generators hand out the pushed values
// in order, then 0; until then the class's own generator draws. The engine tests' system interface
// is one (scripting starts with its first Push); ScriptedRandomSystem is a bare system interface
// that scripts from the start and installs itself as SysInterface for its lifetime.
#pragma once

#include <deque>
#include <initializer_list>

#include "engine/system/zsysinterface.h"

template <class System>
class ScriptedRandom : public System {
 public:
  // Appends values to hand out and turns scripting on.
  void Push(std::initializer_list<float> values) {
    m_scripted = true;
    m_values.insert(m_values.end(), values);
  }
  float RandomFloat(const char* file, int line) override {
    return m_scripted ? Next() : System::RandomFloat(file, line);
  }
  float RandomFloatSigned(const char* file, int line) override {
    return m_scripted ? Next() : System::RandomFloatSigned(file, line);
  }
  // Scripted values drawn so far, the zeros after the end included.
  int Draws() const { return m_draws; }

 protected:
  bool m_scripted = false;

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

class ScriptedRandomSystem : public ScriptedRandom<ZSysInterface> {
 public:
  ScriptedRandomSystem() { m_scripted = true; }
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
};
