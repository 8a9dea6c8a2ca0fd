// The data of "Msg_SayDialog", which the movie cut sequences send their dialogue receiver for each
// subtitle they reach, by address inside a ZMsgRecord scope. The receiver reads it with
// ZMsgRecord<const ZSayDialogRecord>::From and copies what it keeps.
#pragma once

#include "engine/zstdlib/ztypes.h"

struct ZSayDialogRecord {
  // How long the line shows, in frames of 1/25 s.
  s32 frames;
  // The line's localized text: the key is the number written in decimal (section "").
  u32 localeId;
};
