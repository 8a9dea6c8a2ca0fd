// What the recording backend keeps: every call a device and its object received, in order, with its
// arguments (floats as their bits), and failures a test wants particular calls to return.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/d3d8/callid.h"
#include "platform/d3d8/d3d8types.h"

namespace d3d8 {

struct RecordedCall {
  CallId id;
  const void* object;  // the resource the call concerns, when there is one (never dereferenced)
  std::vector<uint32_t> args;

  uint32_t Arg(size_t i) const { return i < args.size() ? args[i] : 0; }
  float FloatArg(size_t i) const { return BitsFloat(Arg(i)); }
  std::string ToString() const;
};

class CallLog {
 public:
  // Keeps the call unless keeping is off.
  void Add(CallId id, std::span<const uint32_t> args, const void* object);
  // Whether Add keeps the calls (on at first). A device that is only there to check its caller's
  // calls, many a frame, keeps none: each kept call costs an allocation. Planned failures are
  // returned either way.
  void KeepCalls(bool keep) { m_keep = keep; }
  const std::vector<RecordedCall>& Calls() const { return m_calls; }
  size_t Count(CallId id) const;
  std::vector<RecordedCall> Of(CallId id) const;
  // The last call of a kind, or null.
  const RecordedCall* Last(CallId id) const;
  void Clear() { m_calls.clear(); }
  std::string ToString() const;

  // The next `times` calls of a kind return `result` without doing anything.
  void FailNext(CallId id, Result result, uint32_t times = 1);
  Result TakeFailure(CallId id);

 private:
  struct Failure {
    Result result;
    uint32_t times;
  };
  std::vector<RecordedCall> m_calls;
  std::map<CallId, Failure> m_failures;
  bool m_keep = true;
};

}  // namespace d3d8
