// The byte forms the HUD widgets keep in saves, written field by field, little-endian: a sprite
// quad (40 bytes), an instance record (44) and a layout record (16).
#pragma once

#include "LWBackground/zosdspritelist.h"

class ZLoadGame;
class ZSaveGame;

namespace OSDSaving {

void WriteQuad(ZSaveGame* writer, const ZSpriteQuad& quad);
void ReadQuad(ZLoadGame* reader, ZSpriteQuad* quad);
void WriteInstance(ZSaveGame* writer, const ZOSDSpriteList::Instance& instance);
void ReadInstance(ZLoadGame* reader, ZOSDSpriteList::Instance* instance);

}  // namespace OSDSaving
