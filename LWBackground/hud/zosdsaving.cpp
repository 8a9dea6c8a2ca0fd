/*
 * Writes and reads the fields of sprite quads and sprite instances one by one, as helpers for
 * saving sprite lists. Each writer is paired with a reader that must name the same fields in the
 * same order, since nothing in the data marks which field is which.
 */
#include "LWBackground/zosdsaving.h"

#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"

namespace OSDSaving {

void WriteQuad(ZSaveGame* writer, const ZSpriteQuad& quad) {
  writer->Write(quad.x)->Write(quad.y)->Write(quad.z)->Write(quad.u0)->Write(quad.u1);
  writer->Write(quad.v0)->Write(quad.v1)->Write(quad.width)->Write(quad.height)->Write(quad.colour);
}

// Returns no result: the caller has to ask the reader whether it has failed.
void ReadQuad(ZLoadGame* reader, ZSpriteQuad* quad) {
  reader->ReadRecord(&quad->x, &quad->y, &quad->z, &quad->u0, &quad->u1, &quad->v0, &quad->v1, &quad->width,
                     &quad->height, &quad->colour);
}

void WriteInstance(ZSaveGame* writer, const ZOSDSpriteList::Instance& i) {
  writer->Write(i.x)->Write(i.y)->Write(i.baseWidth)->Write(i.baseHeight)->Write(i.scaleX)->Write(i.scaleY);
  writer->Write(i.topV)->Write(i.bottomV)->Write(i.leftU)->Write(i.rightU);
  writer->Write(i.rectU)->Write(i.rectV)->Write(i.rectWidth)->Write(i.rectHeight);
  writer->Write(i.displayWidth)->Write(i.displayHeight);
}

// A field added to WriteInstance must be added here at the same place, or the fields after it are
// read from the wrong data.
void ReadInstance(ZLoadGame* reader, ZOSDSpriteList::Instance* i) {
  reader->ReadRecord(&i->x, &i->y, &i->baseWidth, &i->baseHeight, &i->scaleX, &i->scaleY, &i->topV,
                     &i->bottomV, &i->leftU, &i->rightU, &i->rectU, &i->rectV, &i->rectWidth, &i->rectHeight,
                     &i->displayWidth, &i->displayHeight);
}

}  // namespace OSDSaving
