#include "tools/samplescene/common/sampleheroscript.h"

#include "engine/Skein_Engine/scriptopcodes.h"
#include "tools/samplescene/common/samplescriptbuilder.h"
#include "tools/scenewriter/scenewriter.h"
#include "tools/scenewriter/weaponwriter.h"

namespace {

using namespace ScriptOp;

// Method indices of the interfaces the script calls.
constexpr u16 GetHeroInventoryItemMethod = 51;  // LWTools_If
constexpr u16 AttachRHandMethod = 8;            // Item_If
constexpr u16 GetRightHandItemMethod = 16;      // Item_If

class HeroScript : public SampleScriptBuilder {
 public:
  HeroScript() : SampleScriptBuilder("SampleHero") {
    m_geom = OwnInterface("Geom_If");
    m_self = m_s.DataWord();
    m_rifle = m_s.DataWord();
    Label main = m_s.NewLabel();
    EnterMain(main);
    m_s.Bind(main);
    StoreSelf(m_geom, m_self);
    WaitForRifle();
    // A hero who came in with a weapon in his hands, carried over from the level before, keeps it:
    // raising the rifle would make him drop the one he holds.
    Label idle = m_s.NewLabel();
    Load(m_self);
    CallShared("Item_If", "GetRightHandItem", GetRightHandItemMethod, CallWord(1, 1, true));
    PushInt(0);
    m_s.Op(NEI);
    JumpIfTrue(idle);
    Load(m_self);
    Load(m_rifle);
    CallShared("Item_If", "AttachRHand", AttachRHandMethod, CallWord(1, 2, true));
    m_s.Op(POPN).S32(1);
    m_s.Bind(idle);
    Idle();
  }

 private:
  // Until the inventory holds a weapon of the rifle's kind (its GeomRef then in m_rifle).
  void WaitForRifle() {
    Label look = m_s.Here(), found = m_s.NewLabel();
    PushInt(WeaponWriter::RifleKind);
    CallShared("LWTools_If", "GetHeroInventoryItem", GetHeroInventoryItemMethod, CallWord(1, 1, true));
    Store(m_rifle);
    Load(m_rifle);
    PushInt(0);
    m_s.Op(NEI);
    JumpIfTrue(found);
    Sleep(SampleHeroScript::LookInterval);
    Jump(look);
    m_s.Bind(found);
  }

  u32 m_geom = 0;
  u32 m_self = 0;
  u32 m_rifle = 0;
};

}  // namespace

std::vector<u8> SampleHeroScript::Block() { return SampleScriptBlock(FileName, {}); }

std::string SampleHeroScript::File() { return HeroScript().File(); }

bool SampleHeroScript::Write(const std::string& projectFolder) {
  return WriteSampleScript(projectFolder, FileName, File());
}

void SampleHeroScript::Add(SceneWriter& scene, int hero) { scene[hero].script = Block(); }
