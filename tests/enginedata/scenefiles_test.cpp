// Scene files: the path rule of the parts, the load-progress bar, the preloading of the sup part's
// resource list, parts that come from the scene's archive, and the collision parts handed to the
// renderer's collision object.
#include "engine/drawing/_wintel/renderd3d/zrenderd3ddll.h"
#include "engine/drawing/zcollisionbase.h"
#include "engine/drawing/zdrawbase.h"
#include "engine/drawing/zprimbufferview.h"
#include "engine/drawing/zrenderdraw.h"
#include "engine/enginedata/zbasegeom.h"
#include "engine/geomsbase/zclassinfo.h"
#include "engine/geomsbase/zroom.h"
#include "engine/geomsbase/zstdobj.h"
#include "engine/system/_wintel/zsysfilewintel.h"
#include "engine/system/zsyscom.h"
#include "engine/zstdlib/chunk.h"
#include "engine/zstdlib/fszip.h"
#include "engine/zstdlib/zcompressedbuffer.h"
#include "engine/zstdlib/zlittleendian.h"
#include "tests/enginedata/scenefixture.h"
#include "tools/scenewriter/collisionwriter.h"
#include "tools/scenewriter/localewriter.h"
#include "tools/scenewriter/primbufferwriter.h"

namespace {

// Notes, while the scene initialises, the size of a file of the scene's geometry files.
class GeomFileProbe : public ZSTDOBJ {
 public:
  GeomFileProbe(ZGEOMCLASSINFO* info, const char* name, ZBaseGeom* node) : ZSTDOBJ(info, name, node) {}
  // Asks for the file in another case than the one it was packed under, so the note also shows
  // that lookup ignores case. For a file that isn't there the size would be -1.
  void PreInit() override {
    g_sceneCalls.push_back("rock " + std::to_string(SysFile->GetSize("Geo\\ROCK.geo")));
  }
};

constexpr u32 TestTypeGeomFileProbe = 0x2F0A03;

}  // namespace

// Ties the number to the class, so that a scene entry added with TestTypeGeomFileProbe is built as
// a probe.
ZGEOM_CLASSINFO(GeomFileProbe, "ZSTDOBJ", TestTypeGeomFileProbe, 0);

namespace {

// A .gms ending is replaced whatever its case, and a name without an ending just gains the part's.
// The dot in "Levels.v2" belongs to the folder and is left alone. An archive needs a folder in its
// path to hold Cache, so "Town.zip" gives an empty path, as do an unknown ending and an empty
// name.
TEST_F(EngineTest, ScenePartsLieBesideTheSceneFileOrInTheCacheFolderOfItsArchive) {
  const struct {
    const char* scene;
    const char* path;
  } cases[] = {
      {"Levels\\Town.gms", "Levels\\Town.oct"},
      {"LEVELS\\TOWN.GMS", "LEVELS\\TOWN.oct"},
      {"Levels\\Town", "Levels\\Town.oct"},
      {"Levels.v2\\Town", "Levels.v2\\Town.oct"},
      {"Levels\\Town.zip", "Levels\\Cache\\Town.oct"},
      {"Town.zip", ""},
      {"Levels\\Town.wld", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SceneDataBase database(c.scene);
    EXPECT_STREQ(database.GetScenePartPath("oct").c_str(), c.path) << c.scene;
  }
}

// Keeps every value the bar is drawn with. The test never hands the window to the database; it
// only has to exist while progress is set.
struct ProgressWindow : ZRenderDraw {
  void DrawProgress(float progress, u32 colour, int endColour) override {
    drawn.push_back(progress);
    EXPECT_EQ(colour, 0xFF7F0000u);
    // The bar keeps its colour to the end; one blended toward 0 fades out as it fills.
    EXPECT_EQ(u32(endColour), 0xFF7F0000u);
  }
  std::vector<float> drawn;
};

// Stage 1 stands at 0.3 half way and stage 2 begins at 0.4, so stage 1 spans 0.2 of the bar. Going
// from 0.5 to 0.509 moves it by 0.009 * 0.2 = 0.0018, which is under the 0.002 needed for a
// redraw.
TEST_F(EngineTest, LoadProgressRisesThroughTheStagesAndRedrawsOnlyOnRealSteps) {
  ProgressWindow window;
  SceneDataBase database;
  EXPECT_FLOAT_EQ(database.SetLoadProgress(1, nullptr, 0.5f), 0.3f);
  // A step of 0.002 or less, a step back and stage 6 change nothing.
  EXPECT_FLOAT_EQ(database.SetLoadProgress(1, nullptr, 0.509f), 0.3f);
  EXPECT_FLOAT_EQ(database.SetLoadProgress(0, nullptr, 1.0f), 0.3f);
  // Stage 6 answers 0 but draws nothing, so the list below holds no 0.
  EXPECT_EQ(database.SetLoadProgress(6, nullptr, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(database.SetLoadProgress(5, nullptr, 1.0f), 1.0f);
  // Each redraw draws the bar twice.
  EXPECT_EQ(window.drawn, (std::vector<float>{0.3f, 0.3f, 1.0f, 1.0f}));
  // Without the reset, 0.4 would be a step back from 1.0 and be ignored.
  database.ResetLoadProgress(0);
  EXPECT_FLOAT_EQ(database.SetLoadProgress(2, nullptr, 0.0f), 0.4f);
}

// Notes the names instead of loading them, so the listed files need not exist.
class PreloadDataBase : public SceneDataBase {
 public:
  void PreloadFile(const char* name) override { preloaded.push_back(name); }
  std::vector<std::string> preloaded;
};

// The buffer has to have its full size before Write runs, since Write only gets a position to
// write at. The mask keeps just the size bits of CalcSize's answer. Write is given the address of
// a separate cursor, so the vector's own pointer is not touched.
std::vector<u8> Image(CHUNK& root) {
  std::vector<u8> bytes(root.CalcSize(false) & CHUNK::SizeMask);
  u8* cursor = bytes.data();
  root.Write(&cursor);
  return bytes;
}

TEST_F(EngineTest, TheResourceListPreloadsAllButItsMbiAndLocFiles) {
  SceneWriter writer;
  // "Town.LOC" shows that the ending is compared without regard to case, and "ab" that a name too
  // short to have an ending is still preloaded.
  for (const char* name : {"Town.tex", "Town.mbi", "Town.LOC", "ab", "Sounds\\Bell.wav"})
    writer.AddResource(name);
  std::vector<u8> sup = writer.Sup();
  PreloadDataBase database;
  database.PreloadResources(sup.data(), u32(sup.size()));
  EXPECT_EQ(database.preloaded, (std::vector<std::string>{"Town.tex", "ab", "Sounds\\Bell.wav"}));
  // The list may also be the sup part's own chunk.
  CHUNK list('D' | 'L' << 8 | 'C' << 16 | 'F' << 24);
  list.AddString("One.tex");
  list.AddString("Two.tex");
  std::vector<u8> root = Image(list);
  database.preloaded.clear();
  database.PreloadResources(root.data(), u32(root.size()));
  EXPECT_EQ(database.preloaded, (std::vector<std::string>{"One.tex", "Two.tex"}));
  // A damaged part and one without a list preload nothing.
  database.preloaded.clear();
  // Cutting four bytes off the end makes the whole part count as damaged: not even the names ahead
  // of the cut are preloaded.
  database.PreloadResources(sup.data(), u32(sup.size() - 4));
  CHUNK other('X' | 'Y' << 8 | 'Z' << 16 | 'W' << 24);
  other.AddString("Three.tex");
  std::vector<u8> unlisted = Image(other);
  database.PreloadResources(unlisted.data(), u32(unlisted.size()));
  EXPECT_TRUE(database.preloaded.empty());
}

class SceneFilesTest : public SceneLoadTest {
 protected:
  // Returns a reference into the renderer's collision object, so each call sees the state after
  // the latest load or unload.
  const ZCollisionBase::SceneData& Collision() { return renderer->GetCollisionObject()->GetSceneData(); }
  // A volume octree of a root without volumes.
  static std::vector<u8> EmptyOctree() {
    // The first word holds the block's own length, 26; a change of size has to be made in both
    // places.
    std::vector<u8> block(26, 0);
    StoreLE32(block.data(), 26);
    StoreLE32(block.data() + 16, 0x3F800000);
    StoreLE16(block.data() + 20, 0x8000);
    return block;
  }
  static SceneWriter OneObject() {
    SceneWriter scene;
    scene.Add("Rock", TestTypeStdObj);
    return scene;
  }
  // Draws the object with a mesh of one triangle, in the scene's primitive part; answers the mesh.
  static u32 DrawWithMesh(SceneWriter& scene, int index) {
    // The returned reference is only good together with the prm part set here, so the oct part
    // that uses it must go into the same scene.
    PrimBufferWriter prims;
    scene[index].primitive = prims.Mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    scene.SetPart("prm", prims.Part());
    return scene[index].primitive;
  }
  // An oct part: the header with its first word, the words of the tree groups' records, a
  // primitive octree block over the mesh's triangle for each block asked for, the end word, then
  // the strips.
  static std::vector<u8> Oct(int blocks, u32 mesh, std::initializer_list<u32> groupRecords = {},
                             u32 first = 1) {
    ObjectCollisionWriter writer = ObjectCollisionWriter::ForPart();
    for (int i = 0; i < blocks; ++i)
      writer.Block({{ObjectCollisionWriter::FirstTriangle, mesh, {0, 0, 0}, {1, 1, 1}}});
    std::vector<u8> oct = writer.Part();
    // Replaces the header's first word. With 1 the loaded root has object collision of its own,
    // with 0 it has none, though the blocks are still handed to the renderer.
    StoreLE32(oct.data(), first);
    std::vector<u8> records(4 * groupRecords.size());
    for (size_t i = 0; i < groupRecords.size(); ++i) StoreLE32(&records[4 * i], groupRecords.begin()[i]);
    // The records go in right behind the 16-byte header and push the blocks back. The five words
    // {2, 0xAAAA, 0xBBBB, 1, 0xCCCC} move the first block from offset 16 to 36; an empty list
    // leaves the part as it was.
    oct.insert(oct.begin() + 16, records.begin(), records.end());
    return oct;
  }
};

TEST_F(SceneFilesTest, CollisionPartsReachTheCollisionObjectAndGoWithTheScene) {
  SceneWriter scene = OneObject();
  // The mesh is made first because the blocks refer to it. Two blocks of one triangle each give
  // two strips, which is the size expected of the strip data below.
  const std::vector<u8> oct = Oct(2, DrawWithMesh(scene, 0));
  scene.SetPart("oct", oct);
  scene.SetPart("rmc", EmptyOctree());
  scene.SetPart("rmi", EmptyOctree());
  scene.SetPart("col", std::vector<u8>(16, 0));
  // A strip tree whose strip table starts right after its header.
  std::vector<u8> strips(32, 0);
  // The word at offset 24 says where the strip table starts: at 32, the length of this part, so
  // the table is empty.
  StoreLE32(strips.data() + 24, 32);
  scene.SetPart("gst", strips);
  WriteScene(scene, "Cave");
  LoadInOneFrame("Cave");
  ASSERT_NE(database->GetRootGroup(), nullptr);
  EXPECT_EQ(Collision().primOctreeBlocks, 2);
  ASSERT_NE(Collision().stripData, nullptr) << log.text();
  EXPECT_EQ(Collision().stripDataSize, 2 * sizeof(ZStripRef));
  EXPECT_NE(Collision().volumeOctree, nullptr);
  EXPECT_NE(Collision().roomOctree, nullptr);
  EXPECT_NE(Collision().octreeData, nullptr);
  EXPECT_NE(Collision().stripTree, nullptr);
  // The size kept is that of the whole oct part, header and strips included.
  EXPECT_EQ(database->GetObjectCollisionSize(), s32(oct.size()));
  EXPECT_TRUE(database->GetRootGroup()->HasObjectCollision());
  EXPECT_TRUE(database->GetRootGroup()->IsCollisionAttached());
  // Unloading has to clear the renderer's pointers as well as the database's own, or the collision
  // object would go on pointing at the scene's data.
  database->UnloadScene();
  EXPECT_EQ(Collision().stripData, nullptr);
  EXPECT_EQ(Collision().stripTree, nullptr);
  EXPECT_EQ(database->GetObjectCollision(), nullptr);
}

TEST_F(SceneFilesTest, AnEmptyPrimitivePartLeavesClearedRoomBehindTheBuffersHeaderWords) {
  WriteScene(OneObject(), "Cave");  // its primitive part is empty
  LoadInOneFrame("Cave");
  ASSERT_NE(database->GetRootGroup(), nullptr) << log.text();
  const ZPrimBufferView buffer = renderer->GetPrimBufferView();
  ASSERT_TRUE(buffer.IsInstalled());
  const u8* words = buffer.BufferWords();
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(LoadLE32(words), 0u) << "no template table";
  EXPECT_EQ(LoadLE32(words + 4), 0u) << "no scene records";
  // The 8 is the two header words of 4 bytes checked above.
  EXPECT_EQ(buffer.StaticEnd(), 8u) << "records made at run time never go over the header words";
  EXPECT_FALSE(log.Contains("claim")) << log.text();
}

TEST_F(SceneFilesTest, TheLocalePartFillsTheLocaleTreeThatAnswersTextsBySection) {
  // Without a locale the answer is null, whereas a loaded locale that lacks the key answers with
  // the key itself, as the last check shows. Callers have to be ready for null only before a
  // locale is there.
  EXPECT_EQ(database->GetLocaleText("Menu", "Start"), nullptr) << "no locale before a scene";
  LocaleNode locale;
  locale.Node("Menu").Leaf("Start", "Begin");
  SceneWriter scene = OneObject();
  scene.SetPart("loc", locale.Bytes());
  WriteScene(scene, "Cave");
  LoadInOneFrame("Cave");
  ASSERT_NE(database->GetRootGroup(), nullptr) << log.text();
  EXPECT_STREQ(database->GetLocaleText("Menu", "Start"), "Begin");
  EXPECT_STREQ(database->GetLocaleText("Menu", "Help"), "Help") << "the key when the locale has no text";
}

TEST_F(SceneFilesTest, TreeGroupsThatKeepCollisionRecordsReadThemInTheOrderOfTheTree) {
  SceneWriter scene;
  int outer = scene.Add("Outer", TestTypeCollisionGroup);
  scene.Add("Plain", TestTypeGroup, outer);
  scene.Add("Inner", TestTypeCollisionGroup, outer);
  const int rock = scene.Add("Rock", TestTypeStdObj);
  // A first word of 0: the scene has no object collision of its own.
  scene.SetPart("oct", Oct(1, DrawWithMesh(scene, rock), {2, 0xAAAA, 0xBBBB, 1, 0xCCCC}, 0));
  WriteScene(scene, "Cave");
  LoadInOneFrame("Cave");
  ASSERT_NE(database->GetRootGroup(), nullptr) << log.text();
  // Each group reads a count and then that many words: Outer takes 2, 0xAAAA and 0xBBBB, and Inner
  // takes 1 and 0xCCCC. Plain lies between them in the tree but reads nothing; if it did, Inner's
  // count would come from the wrong word.
  EXPECT_EQ(g_sceneCalls, (std::vector<std::string>{"Outer:records 2", "Inner:records 1"}));
  // The block behind the records is still found and attached, although the root has no object
  // collision.
  EXPECT_EQ(Collision().primOctreeBlocks, 1);
  EXPECT_EQ(Collision().stripDataSize, sizeof(ZStripRef));
  EXPECT_FALSE(database->GetRootGroup()->HasObjectCollision());
  EXPECT_TRUE(database->GetRootGroup()->IsCollisionAttached());
}

TEST_F(SceneFilesTest, DamagedCollisionDataIsSaidAndTheSceneGoesOnWithoutIt) {
  // The end word is missing, a group's records or a block run past the data, or the header does
  // not fit.
  std::vector<u8> withoutEndWord = Oct(1, 0, {0});
  // The strips come after the end word, so one strip and the word's 4 bytes are cut off together.
  withoutEndWord.resize(withoutEndWord.size() - 4 - sizeof(ZStripRef));
  std::vector<u8> blockPastTheEnd = Oct(1, 0, {0});
  // The single record word {0} takes offsets 16 to 19, so the block starts at 20. Its first word
  // now claims 0x1000 bytes, far more than the part holds. The other two cases promise five record
  // words with none there, and give 10 bytes where the header needs 16.
  StoreLE32(&blockPastTheEnd[20], 0x1000);
  for (const std::vector<u8>& damaged :
       {withoutEndWord, Oct(0, 0, {5}), blockPastTheEnd, std::vector<u8>(10, 0)}) {
    SceneWriter scene = OneObject();
    // Gives the scene a group that reads records, so the record words in the damaged parts have a
    // reader.
    scene.Add("Keeper", TestTypeCollisionGroup);
    scene.SetPart("oct", damaged);
    WriteScene(scene, "Cave");
    // Cleared for each case, so that the message of an earlier one can't satisfy the check.
    log.Clear();
    LoadInOneFrame("Cave");
    EXPECT_TRUE(log.Contains("ERROR: Damaged object collision part " + EngineScenesFolder() + "\\Cave.oct: "))
        << log.text();
    EXPECT_TRUE(log.Contains("; the scene goes on without object collision")) << log.text();
    ASSERT_NE(database->GetRootGroup(), nullptr) << log.text();
    EXPECT_EQ(Collision().primOctreeBlocks, 0);
    EXPECT_EQ(Collision().stripData, nullptr);
    EXPECT_FALSE(database->GetRootGroup()->HasObjectCollision());
  }
}

TEST_F(SceneFilesTest, PartsMayComeFromTheScenesArchive) {
  SceneWriter scene = OneObject();
  FsZip_t* zip = files->CreateArchive((ScenesFolder() + "/Packed.zip").c_str());
  ASSERT_NE(zip, nullptr);
  auto add = [&](const char* extension, const std::vector<u8>& bytes) {
    // Members are named by the scenes folder and the part's extension. No loose files are written
    // for Packed, so finding Rock proves that the parts came out of the archive.
    std::string member = std::string("SCENES\\Packed.") + extension;
    files->AddToArchive(zip, member.c_str(), bytes.data(), u32(bytes.size()));
  };
  add("sup", scene.Sup());
  add("gms", scene.Gms());
  add("buf", scene.Buf());
  add("prm", {});
  add("tex", {});
  // The archive has to be closed before the load, as a zip's directory is written last.
  files->CloseArchive(zip);
  LoadInOneFrame("Packed");
  EXPECT_NE(Find("Rock"), nullptr) << log.text();
  // The archive is dropped once the scene's parts are read.
  EXPECT_EQ(files->GetPacks(), nullptr);
}

// The zgf part: the geometry files, a compressed big-file image mounted as "GeomFiles" while the
// scene is built.
std::vector<u8> GeometryFiles(const std::string& name, const std::string& content) {
  CHUNK root(1);
  CHUNK* file = root.AddChild(1);
  file->AddString(name.c_str());
  // The content's chunk uses the content's length as its id: "twelve bytes" gives id 12, the size
  // the probe then reports.
  file->AddChild(u32(content.size()))->AddData(content.data(), u32(content.size()));
  std::vector<u8> image = Image(root);
  ZCompressedBuffer buffer;
  buffer.Compress(image.data(), u32(image.size()));
  return std::vector<u8>(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetStoredLength());
}

TEST_F(SceneFilesTest, GeometryFilesAreMountedWhileTheSceneIsBuilt) {
  SceneWriter scene;
  scene.Add("Probe", TestTypeGeomFileProbe);
  scene.SetPart("zgf", GeometryFiles("geo\\rock.geo", "twelve bytes"));
  WriteScene(scene, "Quarry");
  LoadInOneFrame("Quarry");
  EXPECT_EQ(g_sceneCalls, std::vector<std::string>{"rock 12"});
  // The same name that gave 12 during the build now gives -1, because the mount lasts only as long
  // as the build.
  EXPECT_EQ(files->GetSize("Geo\\ROCK.geo"), -1);
  EXPECT_EQ(files->GetPacks(), nullptr);
  EXPECT_TRUE(window->GetDrawBase()->HasFrameBuffers());

  std::vector<u8> damaged = GeometryFiles("geo\\rock.geo", "twelve bytes");
  damaged.resize(damaged.size() / 2);
  scene.SetPart("zgf", damaged);
  WriteScene(scene, "Quarry");
  // The reload is followed by a frame before its outcome is looked at. Half of the compressed
  // image is missing, and the failed mount must leave no pack behind.
  database->ExecuteConsoleCommand(0, "Reload", nullptr);
  database->Frame(1);
  EXPECT_TRUE(log.Contains("ERROR: Damaged geometry files in")) << log.text();
  EXPECT_EQ(files->GetPacks(), nullptr);
}

TEST_F(SceneFilesTest, AShortOrDamagedPackedGeomsPartFailsTheLoad) {
  SceneWriter scene = OneObject();
  std::vector<u8> gms = scene.Gms();
  // Only the first word is spoilt; the rest of the part stays as the writer made it.
  StoreLE32(gms.data(), 0x7FFFFFFF);
  scene.SetPart("gms", gms);
  WriteScene(scene, "Broken");
  LoadInOneFrame("Broken");
  EXPECT_TRUE(log.Contains("ERROR: Damaged packed geoms in")) << log.text();
  EXPECT_TRUE(
      log.Contains("ERROR: Fatal error while scene Broken was loaded at the failed check the packed "
                   "geoms unpack"));
  // Unlike damaged collision data, which the scene can do without, packed geoms that don't unpack
  // end the load, and no root group is left.
  EXPECT_EQ(database->GetRootGroup(), nullptr);
}

}  // namespace
