// A single input action: the nodes it is bound to (keys that must be down, keys that must be up),
// its activation mode and dependencies, its press and release times, and the state the per-frame
// update and the activation evaluation keep.
#pragma once

#include <vector>

#include "engine/system/zinputactionbase.h"

class ZInputActions;

class ZInputAction : public ZInputActionBase {
 public:
  // State flags.
  enum : u8 {
    STATE_WITHDRAWN = 0x01,  // its last press went to a shortcut: inactive until pressed again
    STATE_HEAPNAME = 0x02,
    STATE_UNBOUND = 0x04,      // no keys, not-keys or dependencies: never active
    STATE_DEBUGUSABLE = 0x08,  // usable while debug keys are on
    STATE_DOWN = 0x10,
    STATE_WASDOWN = 0x20,    // down in the previous frame
    STATE_EVALUATED = 0x40,  // evaluated since the last change
    STATE_PRESSED = 0x80,    // pressed in this frame
  };
  // Result bits of the activation evaluation.
  enum : u8 {
    RESULT_CLICK = 0x01,
    RESULT_RELEASED = 0x02,
    RESULT_DOUBLECLICK = 0x04,
    RESULT_CLICKHOLD = 0x08,
    RESULT_HELD = 0x10,
    RESULT_HELDDOWN = 0x20,
    RESULT_PRESSREPORTED = 0x40,
    RESULT_PRESSSEEN = 0x80,
  };
  // A binding expects its node down or up.
  enum : u8 { EXPECT_UP = 0, EXPECT_DOWN = 1 };

  struct Dependency {
    zstring name;
    u8 wantActive;
  };

  ZInputAction(const char* name, ZActionMap* map, ZInputActions* owner);
  ~ZInputAction() override;

  // Binds the node of that name; an unknown name is logged and skipped.
  virtual bool BindByName(const char* nodeName, u8 expected);
  // Binds a node by global index; an index out of range is ignored, a binding with no free cell
  // is refused.
  virtual bool Bind(int node, u8 expected);
  // Up to four indices, ended by -1.
  virtual void BindIndices(const s32* nodes, u8 expected);
  // Node names joined by "+"; "0" binds nothing.
  virtual void BindString(const char* text, u8 expected);
  // Locks (flag true) or unlocks every other action sharing a node with this one.
  virtual void LockNodes(bool flag);
  void SetEnabled(bool flag) override { m_enabled = flag ? 1 : 0; }
  bool IsEnabled() const override { return m_enabled != 0; }

  // True when no dependency fails.
  bool DependOK();
  // Action names joined by "+" that must be active (wantActive 1) or inactive (0).
  void AddDependencies(const char* text, u8 wantActive);
  // Drops every binding and dependency.
  void Unbind();
  // The n-th bound node's name, or with display set its display name; empty past the end.
  zstring GetKeyDisplayName(int n, bool display) const;

  s32 GetMode() const { return m_mode; }
  void SetMode(s32 mode) { m_mode = mode; }
  u8 GetState() const { return m_state; }
  u8 GetResult() const { return m_result; }
  s8 GetValue() const { return m_value; }
  s32 GetLockBits() const { return m_lockBits; }
  bool IsDebugKey() const { return m_debugKey != 0; }
  bool IsDown() const { return (m_state & STATE_DOWN) != 0; }
  bool IsWithdrawn() const { return (m_state & STATE_WITHDRAWN) != 0; }
  const std::vector<s32>& GetNodes() const { return m_nodes; }
  const std::vector<Dependency>& GetDependencies() const { return m_dependencies; }

 private:
  friend class ZInputActions;
  friend class ZActionMap;

  // The missing dependencies' names a line says, at most.
  static constexpr size_t MissingNamesShown = 4;
  // Says the dependencies no action answers to, once until the dependencies change.
  void SayMissingDependencies(const std::vector<const char*>& missing);

  ZInputActions* m_owner;
  u8 m_enabled = 1;
  std::vector<s32> m_nodes;
  s32 m_required = 0;
  s32 m_satisfied = 0;
  s32 m_lastRelease = 0;
  s32 m_previousRelease = 0;
  s32 m_lastPress = 0;
  s32 m_previousPress = 0;
  s32 m_lastClick = 0;
  s32 m_lastDoubleClick = 0;  // when the double click was reported
  s8 m_value = 0;
  u8 m_state = 0;
  u8 m_result = 0;
  u8 m_ignoreLockOnSave = 0;
  s32 m_mode = ACTIVATION_NONE;
  u8 m_debugKey = 0;
  std::vector<Dependency> m_dependencies;
  s32 m_lockBits = 0;
  // Bookkeeping of the runtime: in this frame's touched list, and under evaluation (so that
  // dependencies that lead back to the action end instead of recursing).
  u8 m_touched = 0;
  u8 m_evaluating = 0;
  u8 m_missingSaid = 0;  // the missing dependencies were said
};
