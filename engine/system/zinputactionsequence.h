// A sequence: nodes pressed and released one after the other; seen once when completed.
#pragma once

#include <vector>

#include "engine/system/zinputactionbase.h"

class ZInputActions;

class ZInputActionSequence : public ZInputActionBase {
 public:
  // A pause longer than this (ticks, 5 s) starts the sequence over.
  static constexpr s32 ResetTicks = 5120;

  struct Step {
    s32 node;
    u8 pressed;
  };

  ZInputActionSequence(const char* name, ZActionMap* map, ZInputActions* owner);
  ~ZInputActionSequence() override;

  bool IsEnabled() const override { return true; }
  void SetEnabled(bool) override {}
  // Node names joined by ">": each becomes a step, and the node is bound to the sequence.
  void Build(const char* text);
  // A bound node went down or up at the time given (ticks).
  void OnStep(int node, bool down, s32 now);
  // Whether the sequence was completed since the last call.
  bool TakeCompleted();

  const std::vector<Step>& GetSteps() const { return m_steps; }
  s32 GetCurrentStep() const { return m_current; }

 private:
  void Restart();

  ZInputActions* m_owner;
  std::vector<Step> m_steps;
  s32 m_current = 0;
  u8 m_completed = 0;
  s64 m_lastEvent = INT32_MIN;  // no event yet
};
