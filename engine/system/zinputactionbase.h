// What every input action shares, the compiled-in description of an action, and the interface of
// the code that owns an action map.
#pragma once

#include <string>
#include <vector>

#include "engine/zstdlib/zstring.h"
#include "engine/zstdlib/ztypes.h"

class ZActionMap;

// Object kinds of the input actions.
enum : s32 { ACTIONKIND_SINGLE = 0, ACTIONKIND_GROUP = 1, ACTIONKIND_SEQUENCE = 2, ACTIONKIND_MAP = 3 };

// Activation modes: when an action counts as active.
enum : s32 {
  ACTIVATION_NONE = 0,       // while down
  ACTIVATION_HOLD = 1,       // while held
  ACTIVATION_TAP = 2,        // in the frame of the press
  ACTIVATION_RELEASE = 3,    // in the frame of the release
  ACTIVATION_FASTTAP = 4,    // a press shorter than 0.15 s, once
  ACTIVATION_DOUBLETAP = 5,  // two quick presses
  ACTIVATION_HOLDDOWN = 6,   // held for more than 0.15 s
  ACTIVATION_CLICKHOLD = 7,  // a quick press, then held
  ACTIVATION_PRESS = 8,      // the first query after the press
};

// Flags of an action description.
enum : u32 {
  ACTIONDESC_DEBUGKEY = 0x01,     // only with debug keys on
  ACTIONDESC_GROUP = 0x02,        // members: action names joined by "+"
  ACTIONDESC_DEBUGUSABLE = 0x04,  // stays usable while debug keys are on
  ACTIONDESC_SEQUENCE = 0x08,     // members: node names joined by ">"
};

// One action as compiled into the code that owns its map; a table of them ends with a null name.
// Texts of "0" (or null) mean none.
struct ZInputActionDesc {
  const char* name;
  s32 mode;
  const char* keys;        // node names joined by "+" that must be down
  const char* notKeys;     // node names joined by "+" that must be up
  const char* members;     // group members, sequence steps, or dependency actions joined by "+"
  const char* notDepends;  // actions joined by "+" that must be inactive
  u32 flags;
};

// The owner of an action map: its table of actions, and whether the map starts enabled.
class ZActionMapReceiver {
 public:
  virtual ~ZActionMapReceiver() = default;
  virtual const ZInputActionDesc* GetActionTable() = 0;
  virtual bool StartsEnabled() = 0;
};

// The common head of single actions, groups and sequences.
class ZInputActionBase {
 public:
  ZInputActionBase(s32 kind, const char* name, ZActionMap* map) : m_kind(kind), m_name(name), m_map(map) {}
  ZInputActionBase(const ZInputActionBase&) = delete;
  ZInputActionBase& operator=(const ZInputActionBase&) = delete;
  virtual ~ZInputActionBase() = default;

  s32 GetKind() const { return m_kind; }
  const char* GetName() const { return m_name.c_str(); }
  ZActionMap* GetMap() const { return m_map; }
  virtual bool IsEnabled() const = 0;
  virtual void SetEnabled(bool flag) = 0;

 private:
  s32 m_kind;
  zstring m_name;
  ZActionMap* m_map;
};

// The names of a list joined by the separator, blanks after a separator skipped and empty names
// left out. A list that is null or starts with "0" (after blanks) names nothing.
std::vector<std::string> SplitActionList(const char* text, char separator);
bool IsEmptyList(const char* text);
