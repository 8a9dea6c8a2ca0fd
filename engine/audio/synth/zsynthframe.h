// Writing and walking the frames of synthcmd.h. The writer keeps a frame terminated at all times:
// after Begin and after every record the end record sits at the write position, and a record is
// written only when it and the end record fit the buffer, so nothing is ever written past it. The
// reader walks records from the first to the end record and never reads outside the buffer: a
// record head that does not fit, a size below 8 or not a multiple of 4, a record running past the
// buffer or a buffer without an end record stops the walk as a fault, which the reader names.
#pragma once

#include <cstring>

#include "engine/audio/synth/synthcmd.h"

struct ZSynthFrameWriter {
  ZSynthFrameWriter(u8* frame, u32 capacity) : frame(frame), capacity(capacity) {}

  // Starts a frame at the buffer start: the end record there.
  void Begin();
  // True once a frame was begun.
  bool IsBegun() const { return position >= 0; }
  // Bytes before the end record, 0 when no frame was begun.
  u32 GetPosition() const { return position >= 0 ? u32(position) : 0; }
  // Whether a record of the size and the end record behind it would fit.
  bool HasRoomFor(u32 size) const;
  // Copies the record (its head holds its type and size) to the write position and moves the end
  // record behind it. False, writing nothing, when the frame was not begun, the size is not the
  // record's head size, below 8 or not a multiple of 4, or it and the end record do not fit.
  bool Append(const void* record, u32 size);
  template <class Record>
  bool Append(const Record& record) {
    return Append(&record, u32(sizeof record));
  }
  // Appends a record of a head alone.
  bool AppendPlain(u32 type);
  // Writes the end record at the write position (the position stays), when it fits.
  void WriteEnd();
  // True when the type word at the write position is the end type.
  bool EndsAtPosition() const;

  u8* frame;
  u32 capacity;
  s32 position = -1;  // of the end record; -1 before Begin
};

// One record of a frame as the reader found it: its type, its size and where it starts.
struct SynthCmdView {
  u32 type = 0;
  u32 size = 0;
  u32 offset = 0;
  const u8* data = nullptr;

  // Copies the record into the struct when the record is at least that large; false otherwise.
  template <class Record>
  bool Read(Record* out) const {
    if (size < sizeof(Record)) return false;
    memcpy(out, data, sizeof(Record));
    return true;
  }
};

class ZSynthFrameReader {
 public:
  ZSynthFrameReader(const u8* frame, u32 capacity) : m_frame(frame), m_capacity(capacity) {}

  // The next record; false at the end record or at a fault (GetFault tells which).
  bool Next(SynthCmdView* record);
  // Why the walk stopped early; null while it goes on or after a proper end.
  const char* GetFault() const { return m_fault; }
  // Byte offset of the record at which the walk stopped or goes on.
  u32 GetPosition() const { return m_position; }

 private:
  bool Stop(const char* fault);

  const u8* m_frame;
  u32 m_capacity;
  u32 m_position = 0;
  bool m_done = false;
  const char* m_fault = nullptr;
};

// Marks a frame consumed: the end type over its first record's type (when the buffer holds one).
void MarkFrameConsumed(u8* frame, u32 capacity);
