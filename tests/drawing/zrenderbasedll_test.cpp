// The renderer module base: options, the primitive and pack buffers per scene level, the ragdoll
// pool of each scene, and the run-time primitives in a saved game.
#include "engine/drawing/zrenderbasedll.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/_wintel/zprimcontrolwintel.h"
#include "engine/drawing/zbonemodifybase.h"
#include "engine/drawing/zragdollpool.h"
#include "engine/drawing/ztexturedirectory.h"
#include "engine/dynamics/constrainedparticlesystem.h"
#include "engine/enginedata/zloadgame.h"
#include "engine/enginedata/zsavegame.h"
#include "engine/zstdlib/zconsole.h"
#include "engine/zstdlib/zlittleendian.h"
#include "engine/zstdlib/zmalloc.h"
#include "tests/enginedata/enginetestsupport.h"

namespace {

// A primitive buffer as the scene loader makes it: capacity bytes whose second word says how many
// hold the scene's primitives.
u8* PrimBuffer(u32 scenePrims, u32 capacity) {
  auto* buffer = static_cast<u8*>(EngineAlloc(capacity));
  memset(buffer, 0, capacity);
  // The capacity must be at least 8, because bytes 4 to 7 are written without a check. The zeroed
  // rest lets a test recognise bytes that a later append or load put there.
  StoreLE32(buffer + 4, scenePrims);
  return buffer;
}

// A pack block of the size whose header names its end.
u8* PackBuffer(u32 size, u32 end) {
  auto* buffer = static_cast<u8*>(EngineAlloc(size));
  memset(buffer, 0, size);
  // The end is the third word, bytes 8 to 11. A block under 12 bytes has no room for it, so the
  // end argument is dropped, as in PackBuffer(8, 0).
  if (size >= 12) StoreLE32(buffer + 8, end);
  return buffer;
}

using BufferFields = std::array<u8*, 6>;

// Snapshot of the six buffer pointers, so that one comparison covers them together. A
// value-initialised BufferFields is six nulls, which is how a test asks for a level without
// buffers.
BufferFields Fields(const ZRenderBaseDll& renderer) {
  return {renderer.GetPackBuffer(),        renderer.GetPrimBuffer(),        renderer.GetPrimBufferEnd(),
          renderer.GetPrimBufferCurrent(), renderer.GetPackBufferCurrent(), renderer.GetPackBufferEnd()};
}

// The system holds a plain pointer to the member renderer. The destructor body runs before members
// are destroyed, so the system lets go of the renderer while it still exists.
class RenderModuleTest : public EngineTest {
 protected:
  RenderModuleTest() { system->InstallRenderer(&renderer); }
  ~RenderModuleTest() override { system->InstallRenderer(nullptr); }

  ZRenderD3DDll renderer;
};

// Options -----------------------------------------------------------------------------------------

struct IntegerOptionCase {
  const char* key;
  const char* value;
  s32 expected;
};

class IntegerOptionTest : public RenderModuleTest, public ::testing::WithParamInterface<IntegerOptionCase> {};

TEST_P(IntegerOptionTest, TakesTheValueTheOptionsGive) {
  const IntegerOptionCase& c = GetParam();
  system->SetOption(c.key, c.value);
  renderer.ReadOptions();
  // A key other than Anisotropy and Antialias falls through to the DISABLE_HWTNL byte, so a case
  // for another option needs a branch of its own here.
  s32 actual = strcmp(c.key, "Anisotropy") == 0  ? renderer.GetAnisotropy()
               : strcmp(c.key, "Antialias") == 0 ? renderer.GetAntialias()
                                                 : renderer.GetOption(RENDEROPT_DISABLE_HWTNL);
  EXPECT_EQ(actual, c.expected) << c.key << " " << c.value;
}

// Anisotropy is 0 for "0" and 2 for the other values tried, so 1, 5 and even -1 end as 2. An empty
// DisableHWTnL counts as set, while "0" switches it off. Antialias passes its number through.
INSTANTIATE_TEST_SUITE_P(
    Options, IntegerOptionTest,
    ::testing::Values(IntegerOptionCase{"Anisotropy", "0", 0}, IntegerOptionCase{"Anisotropy", "1", 2},
                      IntegerOptionCase{"Anisotropy", "2", 2}, IntegerOptionCase{"Anisotropy", "5", 2},
                      IntegerOptionCase{"Anisotropy", "-1", 2}, IntegerOptionCase{"DisableHWTnL", "", 1},
                      IntegerOptionCase{"DisableHWTnL", "0", 0}, IntegerOptionCase{"DisableHWTnL", "1", 1},
                      IntegerOptionCase{"Antialias", "4", 4}));

TEST_F(RenderModuleTest, AbsentOptionsKeepTheirDefaultsAndFlagsSetTheirBytes) {
  // The first read runs before the test sets an option, so it shows the defaults. The second read
  // on the same object has to replace them.
  renderer.ReadOptions();
  EXPECT_EQ(renderer.GetOption(RENDEROPT_TRILINEAR), 1);
  EXPECT_EQ(renderer.GetOption(RENDEROPT_DISABLE_DXT), 0);
  EXPECT_EQ(renderer.GetGammaValue(), 1.0f);
  EXPECT_EQ(renderer.GetAnisotropy(), 0);

  for (const char* key : {"StereoView", "DisableDXT", "DisablePAL", "DisableWBuffer", "DisableMultiTexture",
                          "DisableTrilinearFiltering", "DisableEMBM", "EnableTripleBuffering", "DebugVideo",
                          "DisableNVExt", "DisableVSync", "DisablePolyLimit", "ShowFrameRate"})
    system->SetOption(key, "");
  // Unlike the flags above, which are given an empty value, the gamma needs a number.
  system->SetOption("GammaValue", "2.2");
  renderer.ReadOptions();
  std::vector<int> bytes;
  for (int i = 0; i < RENDEROPT_COUNT; ++i) bytes.push_back(renderer.GetOption(RenderOptionByte(i)));
  // One value per option byte, in the order of the enumerators, so a flag that lands in its
  // neighbour's byte shows up. RENDEROPT_COUNT has to be 16 here, and a new enumerator lengthens
  // this list.
  EXPECT_EQ(bytes, (std::vector<int>{1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0}));
  EXPECT_FLOAT_EQ(renderer.GetGammaValue(), 2.2f);
}

// Scene levels ------------------------------------------------------------------------------------

TEST_F(RenderModuleTest, APoppedSceneGivesBackTheBuffersAndPoolOfTheSceneBelow) {
  EXPECT_EQ(renderer.GetSceneLevel(), 0);
  renderer.PushScene("Town");
  EXPECT_EQ(renderer.GetSceneLevel(), 1);
  // The header end (48) differs from the size (64) on purpose. The town's end pointer is then pack
  // + 48 and its current pointer pack + 64, and with prim + 32 and prim + 256 below, the six saved
  // fields are all distinct and a mix-up on restore is caught.
  renderer.SetPackBuffer(PackBuffer(64, 48), 64);
  renderer.SetPrimBuffer(PrimBuffer(32, 256), 256);
  BufferFields town = Fields(renderer);
  ZRagdollPool* townRagdolls = renderer.GetRagdollPool();
  ASSERT_NE(townRagdolls, nullptr);
  EXPECT_EQ(townRagdolls->GetCount(), ZRenderBaseDll::SceneRagdolls);

  // A menu pushed over the running scene starts without buffers, with a pool of its own.
  renderer.PushScene("Menu");
  EXPECT_EQ(renderer.GetSceneLevel(), 2);
  EXPECT_EQ(Fields(renderer), BufferFields{});
  ASSERT_NE(renderer.GetRagdollPool(), nullptr);
  EXPECT_NE(renderer.GetRagdollPool(), townRagdolls);
  // The menu gets buffers of its own, so the pop has something to free and cannot pass by leaving
  // the fields untouched.
  renderer.SetPackBuffer(PackBuffer(16, 16), 16);
  renderer.SetPrimBuffer(PrimBuffer(8, 64), 64);

  renderer.PopScene();  // the menu's buffers are freed (the leak check sees any left)
  EXPECT_EQ(renderer.GetSceneLevel(), 1);
  EXPECT_EQ(Fields(renderer), town);
  EXPECT_EQ(renderer.GetRagdollPool(), townRagdolls);

  // Below the last scene is level 0, which has neither a pool nor buffers.
  renderer.PopScene();
  EXPECT_EQ(renderer.GetSceneLevel(), 0);
  EXPECT_EQ(renderer.GetRagdollPool(), nullptr);
  EXPECT_EQ(renderer.GetPrimBuffer(), nullptr);
}

TEST_F(RenderModuleTest, OnlyTheRunningScenesPoolTakesTheConsoleAndTheParticleStep) {
  ZConsole console;
  system->SetConsole(&console);
  // A reference to the one value shared by the pools, so each later read sees what the running
  // scene's pool has put there.
  float& acceleration = ConstrainedParticleSystem::Gravity();
  renderer.PushScene("Town");
  ZRagdollPool* town = renderer.GetRagdollPool();
  // Parameter 2 drives the shared acceleration: the 900 set here is what the pop further down has
  // to bring back.
  town->SetParam(2, 900.0f);
  system->ExecuteConsoleLine("flymo 3");

  renderer.PushScene("Menu");
  ZRagdollPool* menu = renderer.GetRagdollPool();
  EXPECT_EQ(acceleration, ZRagdollPool::StartAcceleration) << "the menu starts with its own";
  system->ExecuteConsoleLine("flymo 5");
  EXPECT_FLOAT_EQ(menu->GetFlymo(), 5.0f);
  EXPECT_FLOAT_EQ(town->GetFlymo(), 3.0f) << "the scene below keeps its settings";
  EXPECT_EQ(town->GetParam(), 900.0f);
  // Moves the shared value away from 900 before the pop. Without this step the menu's own start
  // value would be the only thing the restore had to undo.
  menu->SetParam(2, 1200.0f);

  renderer.PopScene();
  EXPECT_EQ(acceleration, 900.0f) << "the town's acceleration is back";
  system->ExecuteConsoleLine("flymo 4");
  EXPECT_FLOAT_EQ(town->GetFlymo(), 4.0f) << "and its console variables";
  renderer.PopScene();
  // The console is a local, so the system must drop its pointer before the test returns. Both
  // scenes are popped by then.
  system->SetConsole(nullptr);
  // The acceleration outlives the test, so it is set back to the default for the tests that
  // follow.
  acceleration = ConstrainedParticleSystem::DefaultGravity;
}

TEST_F(RenderModuleTest, TheModuleGoesWithTheBuffersOfEveryLevel) {
  // A second module, apart from the fixture's, so that its destruction happens inside the test.
  // Nothing is popped first: at the delete the town's primitive buffer belongs to a covered level
  // and the menu's pack to the running one, and the destructor has to free both.
  auto* module = new ZRenderD3DDll();
  module->PushScene("Town");
  module->SetPrimBuffer(PrimBuffer(8, 64), 64);
  module->PushScene("Menu");
  module->SetPackBuffer(PackBuffer(16, 16), 16);
  delete module;  // the leak check fails the suite if anything is left
}

TEST_F(RenderModuleTest, ASecondPoolForOneSceneIsFatal) {
  // In Count mode the test goes on after the fatal error, so the state left behind can be checked.
  ScopedFatalHook hook(ScopedFatalHook::Count);
  renderer.PushScene();
  ZRagdollPool* first = renderer.GetRagdollPool();
  // Both pushes leave out the scene name, unlike Town followed by Menu. The second is reported
  // once, and the first pool stays in place.
  renderer.PushScene();
  EXPECT_EQ(hook.calls(), 1);
  EXPECT_TRUE(log.Contains("PushScene() was called twice without a PopScene() between"));
  EXPECT_EQ(renderer.GetRagdollPool(), first);
}

// Buffers -----------------------------------------------------------------------------------------

TEST_F(RenderModuleTest, TheBuffersAreSetFromTheirHeaders) {
  // The second word says 40, so the room for run-time primitives starts at prim + 40 and runs to
  // prim + 1000.
  u8* prim = PrimBuffer(40, 1000);
  renderer.SetPrimBuffer(prim, 1000);
  EXPECT_EQ(renderer.GetPrimBufferCurrent(), prim + 40);
  EXPECT_EQ(renderer.GetPrimBufferEnd(), prim + 1000);

  u8* pack = PackBuffer(100, 80);
  // The two pack pointers come from different sources: the end from the header (80) and the
  // current position from the size passed in (100).
  renderer.SetPackBuffer(pack, 100);
  EXPECT_EQ(renderer.GetPackBufferEnd(), pack + 80);
  EXPECT_EQ(renderer.GetPackBufferCurrent(), pack + 100);
  EXPECT_EQ(renderer.GetPackData(16), pack + 16);
  EXPECT_EQ(renderer.GetPackData(500), pack + 500) << "the offset is not checked";

  // A block shorter than the header ends where it ends.
  u8* small = PackBuffer(8, 0);
  // With 8 bytes there is no third word to read, so the end falls back to the size.
  renderer.SetPackBuffer(small, 8);
  EXPECT_EQ(renderer.GetPackBufferEnd(), small + 8);
}

// A pack whose header fits becomes the pack buffer; one whose end lies past its bytes is freed and the
// renderer keeps the pack it had. Without a renderer the part is only checked.
TEST_F(RenderModuleTest, ATexturePartIsTakenOnlyWhenItsHeaderFitsIt) {
  u8* whole = PackBuffer(64, 64);
  EXPECT_TRUE(ZRenderBaseDll::TakeTexturePart(&renderer, whole, 64));
  EXPECT_EQ(renderer.GetPackBuffer(), whole);
  // An end of 65 in a 64-byte part is one byte too far, while 64 in 64 was accepted above. The
  // block is passed inline and has no other holder, so the refusing call must free it.
  EXPECT_FALSE(ZRenderBaseDll::TakeTexturePart(&renderer, PackBuffer(64, 65), 64));
  EXPECT_EQ(renderer.GetPackBuffer(), whole);
  EXPECT_EQ(renderer.GetPackBufferEnd(), whole + 64);
  EXPECT_TRUE(ZRenderBaseDll::TakeTexturePart(nullptr, PackBuffer(16, 16), 16));
  // An end of 0 is refused as well, although it lies within the 16 bytes.
  EXPECT_FALSE(ZRenderBaseDll::TakeTexturePart(nullptr, PackBuffer(16, 0), 16));
  EXPECT_EQ(renderer.GetPackBuffer(), whole);
}

TEST_F(RenderModuleTest, PackDataWithoutAPackBufferIsNull) {
  // Adding the offset to a missing base would give address 16, which a caller could take for data;
  // the result is null and a warning is logged.
  EXPECT_EQ(renderer.GetPackData(16), nullptr);
  EXPECT_TRUE(log.Contains(
      "WARNING: Tried to get buffer data pointer from offset 16 but packbuffer and pack is zero"));
}

TEST_F(RenderModuleTest, ScenePrimitivesClaimingMoreThanTheBufferLeaveNoRoom) {
  u8* prim = PrimBuffer(5000, 64);
  renderer.SetPrimBuffer(prim, 64);
  EXPECT_TRUE(log.Contains("ERROR: The scene's primitives claim 5000 bytes of a 64-byte buffer"));
  // The claimed 5000 is cut to the capacity of 64. The current position then equals the end, so no
  // room is left for even one byte.
  EXPECT_EQ(renderer.GetPrimBufferCurrent(), prim + 64);
  ScopedFatalHook hook;
  // The data pointer is null, so the room has to be checked before a byte is copied.
  EXPECT_CHECK_FAILS(renderer.AppendRuntimePrim(nullptr, 1),
                     "the run-time primitive fits the room left in the buffer");
}

TEST_F(RenderModuleTest, AppendingPastTheEndIsFatal) {
  u8* prim = PrimBuffer(16, 32);
  renderer.SetPrimBuffer(prim, 32);
  // 16 scene bytes and 16 appended ones fill the 32 exactly, which is allowed. The returned
  // pointer is where the copy was placed.
  EXPECT_EQ(renderer.AppendRuntimePrim("0123456789abcdef", 16), prim + 16);
  ScopedFatalHook hook;
  EXPECT_CHECK_FAILS(renderer.AppendRuntimePrim("x", 1),
                     "the run-time primitive fits the room left in the buffer");
  EXPECT_TRUE(log.Contains("Dynamic prim buffer too small! (requested datasize: 1"));
}

TEST_F(RenderModuleTest, FreeSceneDataDropsTheBuffersAndTheControl) {
  renderer.SetPrimBuffer(PrimBuffer(8, 64), 64);
  renderer.SetPackBuffer(PackBuffer(16, 16), 16);
  // The test keeps no pointer to the control, so it passes to the renderer, which must dispose of
  // it in FreeSceneData.
  renderer.SetPrimControl(new ZPrimControlWintel());
  renderer.FreeSceneData();
  EXPECT_EQ(renderer.GetPrimBuffer(), nullptr);
  EXPECT_EQ(renderer.GetPackBuffer(), nullptr);
  EXPECT_EQ(renderer.GetPrimControl(), nullptr);
}

// Notes each request and answers with its own address. That address is compared as a marker and is
// not a real entry, so it must not be dereferenced.
struct FakeDirectory : ZTextureDirectory {
  ZTextureEntry* GetEntry(u32 id, u32 frame) override {
    asked.push_back({id, frame});
    return reinterpret_cast<ZTextureEntry*>(this);
  }
  std::vector<std::array<u32, 2>> asked;
};

TEST_F(RenderModuleTest, TexturesAndBoneModifiersComeFromTheModule) {
  EXPECT_EQ(renderer.GetTexture(5), nullptr);
  FakeDirectory directory;
  renderer.SetTextureDirectory(&directory);
  EXPECT_EQ(renderer.GetTexture(5), reinterpret_cast<ZTextureEntry*>(&directory));
  // A texture asked for by id alone is looked up as frame 0. The earlier call had no directory to
  // ask, so there is one request.
  EXPECT_EQ(directory.asked, (std::vector<std::array<u32, 2>>{{5, 0}}));

  // Another borrowed address: the modifier has to hand it back as its owner, and nothing here
  // reads through it.
  auto* owner = reinterpret_cast<ZLNKOBJ*>(&directory);
  ZBoneModifyBase* modifier = renderer.CreateBoneModifier(owner);
  EXPECT_EQ(modifier->GetOwner(), owner);
  // The modifier belongs to the caller.
  delete modifier;
}

// Saved games -------------------------------------------------------------------------------------

class RenderSaveTest : public RenderModuleTest {
 protected:
  // 16 of the 64 bytes are the scene's, which leaves 48 for run-time primitives. The tests below
  // count on these numbers.
  RenderSaveTest() {
    renderer.PushScene("Town");
    prim = PrimBuffer(16, 64);
    renderer.SetPrimBuffer(prim, 64);
  }

  std::vector<u8> Saved() {
    ZSaveGame writer;
    EXPECT_TRUE(renderer.Save(&writer));
    return writer.GetBuffer(SAVEBUFFER_RENDER);
  }

  // The record of the scene's pool with every ragdoll free: the count 6, then per ragdoll (six and
  // the extra one) its character 0, root point 0, not active, no particles, then six free slots.
  static std::vector<u8> FreePool() {
    std::vector<u8> pool = {6, 0, 0, 0};
    // Seven records of 18 bytes and six 4-byte slots: 4 + 126 + 24 makes 154 bytes for an idle
    // pool.
    pool.resize(pool.size() + 7 * (4 + 12 + 1 + 1) + 6 * 4, 0);
    return pool;
  }
  // The bytes between the prims and the pool, then the pool and an empty root-geom table.
  static std::vector<u8> RenderBuffer(std::vector<u8> prims) {
    // The caller's prims must begin with their own 4-byte count. With no primitives the whole
    // buffer is 4 + 154 + 4 = 162 bytes.
    std::vector<u8> pool = FreePool();
    prims.insert(prims.end(), pool.begin(), pool.end());
    prims.insert(prims.end(), {0, 0, 0, 0});
    return prims;
  }

  // Kept for comparing addresses; the renderer owns the buffer.
  u8* prim;
};

TEST_F(RenderSaveTest, ASceneWithoutRunTimePrimitivesSavesTheZeroCountAndThePool) {
  EXPECT_EQ(Saved(), RenderBuffer({0, 0, 0, 0}));
}

TEST_F(RenderSaveTest, RunTimePrimitivesComeBackBehindTheScenes) {
  renderer.AppendRuntimePrim("abc", 3);
  std::vector<u8> saved = Saved();
  EXPECT_EQ(saved, RenderBuffer({3, 0, 0, 0, 'a', 'b', 'c'}));
  EXPECT_TRUE(log.Contains("ZRenderBaseDll::Save Prims Save Size 0.00Kb"));

  // A fresh module with a zeroed buffer, so "abc" behind the scene's 16 bytes can have come from
  // the load alone.
  ZRenderD3DDll restored;
  restored.PushScene("Town");
  u8* target = PrimBuffer(16, 64);
  restored.SetPrimBuffer(target, 64);
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_RENDER, saved);
  ASSERT_TRUE(restored.Load(&reader));
  EXPECT_EQ(memcmp(target + 16, "abc", 3), 0);
  // 16 scene bytes plus the 3 restored ones, so the next append goes behind them.
  EXPECT_EQ(restored.GetPrimBufferCurrent(), target + 19);
  restored.PostLoad(&reader);
}

TEST_F(RenderSaveTest, RunTimePrimitivesBeyondTheRoomAreRefused) {
  // The saved data does hold all 49 bytes after its count, so the refusal comes from the missing
  // room and not from a short read.
  std::vector<u8> saved(4 + 49 + 4, 0);
  saved[0] = 49;  // the buffer has 48 bytes behind the scene's
  ZLoadGame reader;
  reader.SetBuffer(SAVEBUFFER_RENDER, saved);
  EXPECT_FALSE(renderer.Load(&reader));
  EXPECT_TRUE(log.Contains("ERROR: The saved game's 49 bytes of run-time primitives do not fit"));
  // A refused load leaves the position where the scene's primitives end.
  EXPECT_EQ(renderer.GetPrimBufferCurrent(), prim + 16);
}

}  // namespace
