// The particle templates the depot's wheeled vehicles and its helicopter ask for by name: the dust
// their tyres (and the helicopter's rotor) raise from the road and the grit the tyres throw back.
// They lie in a group of their own that takes no part in the level (inactive); each emitter finds
// its template by name as its vehicle starts. The depot keeps no particle controller, so they stand
// idle there, as the guns' flashes do.
#pragma once

#include "tools/scenewriter/particlewriter.h"

class PrimBufferWriter;
class SceneWriter;

struct SampleDepotTyres {
  static constexpr const char* DustName = "Asphalt_Tire_Dust";
  static constexpr const char* DebrisName = "Asphalt_Tire_Debris";

  // A pale cloud that rises slowly, grows and thins out.
  static ParticleWriter::Look DustLook();
  // Small dark bits that fall back to the road.
  static ParticleWriter::Look DebrisLook();
  // Writes the templates' sprite records into prims and adds their group below the parent (the
  // depot's room).
  static void Add(SceneWriter& scene, PrimBufferWriter& prims, int parent);
};
