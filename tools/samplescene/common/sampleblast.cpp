#include "tools/samplescene/common/sampleblast.h"

#include "tools/scenewriter/scenewriter.h"

void SampleBlast::WriteSections(DBLKWriter& w, u32 trigger) const {
  w.WriteFloat(radius);
  w.WriteFloat(inner);
  w.WriteFloat(damage);
  w.WriteLong(0);
  w.WriteBool(false);  // only when triggered
  w.WriteMsg(trigger);
  w.WriteSndRef(0);  // no sound set for the blast yet
  w.WriteLong(0);
  w.WriteBool(true);
  w.WriteGroup();
  w.WriteFloat(shake);
  w.WriteMsg(trigger);
  w.WriteBool(false);
  w.WriteFloat(0);  // the cameras' own reach
  w.WriteGroup();
}
