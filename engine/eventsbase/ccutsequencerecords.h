// The records the cut-sequence routines hand each other in message data. Each travels inside a
// ZMsgRecord scope of its own type and is taken back only through ZMsgRecord<T>::From, so integer
// data sent under the same message names never becomes an address.
#pragma once

#include "engine/zstdlib/ztypes.h"

// A member's timing, as its "ZLIST_CutSequence" routine reads it: its objects are taken after the
// start frame and given back after the end frame, restored when restore is non-zero.
struct CutSequenceTiming {
  float startFrame = 0.0f;
  float endFrame = 0.0f;
  s32 restore = 0;
};

// "CutSequenceRequestData": the member's timing routine points answer at its record.
struct CutSequenceTimingQuery {
  const CutSequenceTiming* answer = nullptr;
};

// How one object of a member is set up ("ZLIST_CutSequenceInfo"). Texts belong to the routine and
// live as long as it does.
struct CutSequenceInfoRecord {
  const char* name = nullptr;
  u8 hasPosition = 0;
  u32 position = 0;
  u32 item = 0;
  const char* animation = nullptr;
  float animStart = 0.0f;
  float animEnd = 0.0f;
  u8 keepPosition = 0;
  u8 hasRange = 0;
  u8 kill = 0;
  u8 hideHandItems = 0;
  u8 hasAnimation = 0;
};

// "CutSequenceRequestInfo": the info routine whose name matches points answer at its record.
struct CutSequenceInfoQuery {
  const char* name = nullptr;
  const CutSequenceInfoRecord* answer = nullptr;
};

// "CutSequence_RootGeom": a substitute list's "ZLIST_CutSequenceObject" may replace the GeomRef.
struct CutSequenceRootGeom {
  u32 ref = 0;
};

// "MSG_DELETEOBJECT": a copy about to be deleted at the end of its sequence; clearing allow keeps it.
struct CutSequenceDeleteQuery {
  u8 allow = 1;
};
