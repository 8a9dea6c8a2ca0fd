// The depot's objectives and the machinery that chains them, without a script: the hero raises his
// side's flag on the pole ahead of his start (SampleDepotFlag); that takes the current off the pen's
// fence gate, which until then shocks whoever tries it, and a notice says so; the hero opens the gate
// (SampleDepotFence), and a notice says the way is open. The messages go from object to object:
// the raised flag's logic operator tells a list (the gate and the first notice), the gate tells the
// second notice, which sends him on to the sewer in the pen (SampleDepotSewer). A search light sweeps over
// the way to the gate and holds on the hero once he stands in its beam (SampleDepotLights).
#pragma once

#include <memory>

class LocaleNode;
class ObjectCollisionWriter;
class PrimBufferWriter;
class SampleDepotFence;
class SampleDepotFlag;
class SampleDepotLights;
class SampleDepotSewer;
class SceneWriter;

class SampleDepotWorld {
 public:
  // The notices' locale keys (under the depot's own section) and their texts. The display's notice
  // box is 300 pixels wide at any window size and does not wrap its lines: a text of the small
  // font fits it up to about 36 letters.
  static constexpr const char* CurrentOffKey = "FlagRaised";
  static constexpr const char* CurrentOffText = "Flag raised: the gate's current is off";
  static constexpr const char* GateOpenKey = "PenGateOpen";
  static constexpr const char* GateOpenText = "The pen's gate is open: to the sewer";

  // Writes the meshes into prims, the solid ones' strips into collision, and adds the objectives
  // below the parent (the depot's room).
  SampleDepotWorld(SceneWriter& scene, PrimBufferWriter& prims, ObjectCollisionWriter& collision, int parent);
  ~SampleDepotWorld();
  // Writes what names other objects: call it once the scene holds every object.
  void Finish(SceneWriter& scene) const;
  // The search light: it reaches the skinned hero only with a light list of its own.
  int SearchLight() const;
  // The flag's pole, a solid object.
  int FlagPole() const;
  // The notices' texts, in the depot's section of the locale.
  static void AddLocale(LocaleNode& root);

 private:
  std::unique_ptr<SampleDepotFlag> m_flag;
  std::unique_ptr<SampleDepotFence> m_fence;
  std::unique_ptr<SampleDepotLights> m_lights;
  std::unique_ptr<SampleDepotSewer> m_sewer;
  int m_currentOffList = -1, m_currentOffNotice = -1, m_gateOpenNotice = -1;
};
