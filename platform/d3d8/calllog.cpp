/*
 * Keeps calls in arrival order and answers questions by scanning them, while planned failures sit
 * apart in a map by call id. Clearing the calls or turning keeping off leaves those plans in
 * place.
 */
#include "platform/d3d8/calllog.h"

namespace d3d8 {

std::string RecordedCall::ToString() const {
  std::string s = CallName(id);
  s += '(';
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) s += ", ";
    s += std::to_string(args[i]);
  }
  s += ')';
  return s;
}

void CallLog::Add(CallId id, std::span<const uint32_t> args, const void* object) {
  if (!m_keep) return;
  // Copies the arguments, as the span does not own them.
  m_calls.push_back(RecordedCall{id, object, std::vector<uint32_t>(args.begin(), args.end())});
}

size_t CallLog::Count(CallId id) const {
  size_t n = 0;
  for (const RecordedCall& c : m_calls) n += c.id == id;
  return n;
}

std::vector<RecordedCall> CallLog::Of(CallId id) const {
  std::vector<RecordedCall> out;
  for (const RecordedCall& c : m_calls)
    if (c.id == id) out.push_back(c);
  return out;
}

// The pointer leads into the vector, so a later Add or Clear can invalidate it.
const RecordedCall* CallLog::Last(CallId id) const {
  for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
    if (it->id == id) return &*it;
  return nullptr;
}

std::string CallLog::ToString() const {
  std::string s;
  for (const RecordedCall& c : m_calls) s += c.ToString() + '\n';
  return s;
}

// Replaces an earlier plan for the same call.
void CallLog::FailNext(CallId id, Result result, uint32_t times) { m_failures[id] = Failure{result, times}; }

Result CallLog::TakeFailure(CallId id) {
  auto it = m_failures.find(id);
  if (it == m_failures.end()) return Result::Ok;
  Result r = it->second.result;
  // With times 2, two calls fail and the third finds no entry and gets Ok.
  if (--it->second.times == 0) m_failures.erase(it);
  return r;
}

}  // namespace d3d8
