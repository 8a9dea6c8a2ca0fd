// Shared set-up of the profile suites: the log channel and memory system, a bare system interface
// whose options live in GlobalCom, and a log capture.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "LWBackground/cprofilebuffer.h"
#include "engine/system/zsysinterface.h"
#include "tests/common/lwtest.h"

class BareSystem : public ZSysInterfacePack {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
};

class ProfileTest : public ::testing::Test {
 protected:
  ProfileTest();
  ~ProfileTest() override;

  // Writes the part into a zero-filled slice of the given size; the bytes written, the rest zero.
  std::vector<u8> Put(CProfileSubClass* part, s32 size, bool* result = nullptr);
  // Loads the part from the bytes as a slice of exactly their size.
  bool Take(CProfileSubClass* part, std::vector<u8> bytes);

  LogCapture log;
  CoreEnvironment core;
  BareSystem* system;
};

// Appends a value's bytes as the profile stores them.
void AppendLE32(std::vector<u8>* bytes, u32 value);
