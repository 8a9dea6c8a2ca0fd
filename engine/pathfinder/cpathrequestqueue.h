// The pathfinder's queue of path requests: a ring buffer of 50 slots of which 49 are usable (a push
// is refused when the tail would reach the head). Requests are copied in and out whole. The slots
// come from the engine allocator; a saved game keeps them field by field (Save and Load).
#pragma once

#include "engine/pathfinder/pathrequest.h"

class ZLoadGame;
class ZSaveGame;

class CPathRequestQueue {
 public:
  static constexpr s32 Capacity = 50;

  CPathRequestQueue();
  ~CPathRequestQueue();
  CPathRequestQueue(const CPathRequestQueue&) = delete;
  CPathRequestQueue& operator=(const CPathRequestQueue&) = delete;

  // Copies the request to the tail; false when the queue is full.
  bool Push(const PathRequest& request);
  // Copies the head out; false when the queue is empty.
  bool Peek(PathRequest* request) const;
  // Peek, then the head moves on.
  bool Pop(PathRequest* request);
  bool IsEmpty() const { return m_head == m_tail; }
  bool IsFull() const { return (m_tail + 1) % m_capacity == m_head; }
  s32 Count() const { return (m_tail - m_head + m_capacity) % m_capacity; }

  // The pending requests from the head to the tail: First answers the head's (null when empty), Next
  // the one after the last answered (null after the tail's). The pointers are into the queue.
  PathRequest* First();
  PathRequest* Next();

  // Capacity, head and tail (3 x int32), then every slot of 52 bytes field by field.
  void Save(ZSaveGame* writer) const;
  // Reads what Save wrote and zeroes the reserved words of every slot. False, the queue left empty,
  // for a capacity other than Capacity or a head or tail outside it.
  bool Load(ZLoadGame* reader);

 private:
  PathRequest* m_requests;
  s32 m_capacity = Capacity;
  s32 m_head = 0;
  s32 m_tail = 0;
  s32 m_cursor = 0;
};
