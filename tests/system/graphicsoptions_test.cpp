// The platform layer's option keys and the graphics settings written back into the options file.
#include <gtest/gtest.h>

#include <string>

#include "tests/system/systemfixture.h"

namespace {

// Tests feed options as key and value pairs, have the system read them, and then look at the
// settings, the log or the rewritten options file. A later Read in the same test starts from the
// settings the earlier one left, which the cheats test depends on.
class WintelOptionsTest : public SystemTest {
 protected:
  // All pairs are stored before the single ReadOptions call, so the keys of one list are read in
  // one pass.
  void Read(std::initializer_list<std::pair<const char*, const char*>> options) {
    for (auto& [key, value] : options) system->SetOption(key, value);
    system->ReadOptions();
  }
  // Names the options file the way the program entry does.
  void UseOptionsFile(const std::string& name) {
    // The quotes keep a temporary path with spaces in one piece, and what follows the closing
    // quote must not end up in the name.
    system->SetCommandLine(("@\"" + dir.File(name) + "\" -x").c_str());
  }

  TempDir dir;
};

TEST_F(WintelOptionsTest, PlatformKeys) {
  // The old recording has to be there before Read, or its absence afterwards would prove nothing.
  dir.Write("old.rec", "recorded");
  // Several values are off the normal form on purpose: "10 ,, 20" still gives 10 and 20,
  // ShadowDetail 5 comes out as 2 and TextureResolution -1 as 0. A Disable key with "0" leaves its
  // feature on, while an empty value counts as given and switches it off.
  Read({{"Resolution", "1024x768x60"},
        {"StartUpperPos", "10 ,, 20"},
        {"ShadowDetail", "5"},
        {"TextureResolution", "-1"},
        {"ColorDepth", "32"},
        {"DisableStitch", "0"},
        {"DisableTextures", ""},
        {"TextureExtension", "_lx"},
        {"UseTryCatchMainLoop", ""},
        {"Window", "0"},
        {"PackGameCube", "gc"},
        {"RecordFile", dir.File("old.rec").c_str()},
        {"DrawDll", "RenderD3D.DLL"}});
  const ZWintelOptionSettings& w = system->GetWintelSettings();
  EXPECT_EQ(w.windowWidth, 1024);
  EXPECT_EQ(w.windowHeight, 768);
  EXPECT_EQ(w.refreshRate, 60);
  EXPECT_TRUE(log.Contains("Resolution 1024x768x60"));
  EXPECT_EQ(w.windowX, 10);
  EXPECT_EQ(w.windowY, 20);
  EXPECT_EQ(w.shadowDetail, 2);
  EXPECT_EQ(w.textureResolution, 0);
  EXPECT_EQ(w.colorDepth, 32);
  EXPECT_TRUE(w.stitch);
  EXPECT_FALSE(w.textures);
  EXPECT_STREQ(w.textureExtension.c_str(), "_lx");
  EXPECT_TRUE(system->IsFullScreen());
  // The target was given as "gc"; it is kept with a backslash behind it.
  EXPECT_STREQ(system->GetSettings().packTarget.c_str(), "gc\\");
  EXPECT_STREQ(system->GetDrawDll().c_str(), "RenderD3D.DLL");
  // A recording starts afresh: the old file is gone, and without a play file it is the one used.
  EXPECT_FALSE(files->Exists(dir.File("old.rec").c_str()));
  EXPECT_STREQ(w.activeRecordFile.c_str(), dir.File("old.rec").c_str());

  // The same two switches the other way round: an empty DisableStitch now turns stitching off, and
  // an empty Window leaves full screen.
  Read({{"DisableStitch", ""}, {"Window", ""}, {"PlayFile", "play.rec"}});
  EXPECT_FALSE(system->GetWintelSettings().stitch);
  EXPECT_FALSE(system->IsFullScreen());
  EXPECT_STREQ(system->GetWintelSettings().activePlayFile.c_str(), "play.rec");
}

// Cheats are on given alone or with a number but 0; a text that is no number is said and changes
// nothing.
TEST_F(WintelOptionsTest, CheatsFollowTheirNumberAndATextThatIsNoneChangesNothing) {
  // The order of the rows matters, as the setting carries over from one to the next. The first
  // "abc" meets cheats that are still off and leaves them off; the last one comes after "2" and
  // leaves them on.
  for (const auto& [value, on] : {std::pair<const char*, bool>{"nan", false},
                                  {"abc", false},
                                  {"", true},
                                  {"0", false},
                                  {"2", true},
                                  {"abc", true}}) {
    SCOPED_TRACE(value);
    Read({{"EnableCheats", value}});
    EXPECT_EQ(system->GetSettings().cheats, on);
  }
  EXPECT_TRUE(log.Contains("ERROR: EnableCheats needs a finite number"));
}

// A debug switch given among the options, and how the system shows it.
struct DebugSwitch {
  const char* name;
  // The parameters exist before any fixture does, so the system is handed in at the time of the
  // check. The lambdas below capture nothing and so convert to this plain pointer.
  bool (*on)(TestSystem& system);
};

class DebugSwitchOptionTest : public WintelOptionsTest, public ::testing::WithParamInterface<DebugSwitch> {};

// Like the cheats: on given alone or with a number but 0; 0 leaves it off, and a text that is no
// number is said and leaves it off.
TEST_P(DebugSwitchOptionTest, FollowsItsNumberAndATextThatIsNoneIsSaid) {
  const DebugSwitch& s = GetParam();
  // Nothing has switched the option on yet, so a rejected text and a plain 0 both end at off.
  for (const auto& [value, on] : {std::pair<const char*, bool>{"abc", false}, {"0", false}, {"nan", false}}) {
    SCOPED_TRACE(value);
    Read({{s.name, value}});
    EXPECT_EQ(s.on(*system), on);
  }
  EXPECT_TRUE(log.Contains(std::string("ERROR: ") + s.name + " needs a finite number"));
  // A number parser may accept "nan", so it is tried apart from "abc"; the message names the
  // rejected text and the value that is kept.
  EXPECT_TRUE(log.Contains("'nan'; it stays 0"));
  Read({{s.name, ""}});
  EXPECT_TRUE(s.on(*system));
}

// The option names double as test names, which gtest wants unique and made of letters, digits and
// underscores. DisableTextures is checked negated, since giving the option clears the setting.
INSTANTIATE_TEST_SUITE_P(
    System, DebugSwitchOptionTest,
    ::testing::Values(
        DebugSwitch{"EnableConsole", [](TestSystem& t) { return t.GetConsole() != nullptr; }},
        DebugSwitch{"EnableDebugOptions", [](TestSystem& t) { return t.HasDebugOptions(); }},
        DebugSwitch{"DisableLight", [](TestSystem& t) { return t.GetSettings().disableLight; }},
        DebugSwitch{"DisplayMemory", [](TestSystem& t) { return t.IsMemoryDisplayOn(); }},
        DebugSwitch{"ShowGeomMem", [](TestSystem& t) { return t.GetSettings().showGeomMem; }},
        DebugSwitch{"ScriptDebugPrint", [](TestSystem& t) { return t.GetSettings().scriptDebugPrint; }},
        DebugSwitch{"ScriptEnableSanityCheck",
                    [](TestSystem& t) { return t.GetSettings().scriptSanityCheck; }},
        DebugSwitch{"DisableTextures", [](TestSystem& t) { return !t.GetWintelSettings().textures; }},
        DebugSwitch{"EnableScriptRTC", [](TestSystem& t) { return t.GetWintelSettings().scriptRTC; }},
        DebugSwitch{"EnableTimers", [](TestSystem& t) { return t.GetTimersValue() != 0.0f; }},
        DebugSwitch{"PathfinderInfo", [](TestSystem& t) { return t.GetWintelSettings().pathfinderInfo; }},
        DebugSwitch{"ScriptDebug", [](TestSystem& t) { return t.GetWintelSettings().scriptDebug; }}),
    [](const ::testing::TestParamInfo<DebugSwitch>& info) { return std::string(info.param.name); });

TEST_F(WintelOptionsTest, DefaultsWithoutKeys) {
  system->ReadOptions();
  const ZWintelOptionSettings& w = system->GetWintelSettings();
  EXPECT_EQ(w.windowWidth, 640);
  EXPECT_EQ(w.windowHeight, 480);
  EXPECT_EQ(w.shadowDetail, 2);
  // Without StartUpperPos the position reads -1.
  EXPECT_EQ(w.windowX, -1);
  EXPECT_TRUE(w.stitch);
  EXPECT_TRUE(system->IsFullScreen());
  // Only the end of the path is compared, so the folder in front of it may differ.
  EXPECT_TRUE(SuffixCompareNoCase(w.errorLog.c_str(), "error.log") == 0);
}

// A line of a branch the conditions left out this run (FAST is not defined) keeps its value.
TEST_F(WintelOptionsTest, GraphicsLinesAreRewrittenInPlace) {
  // The lines vary on purpose: "window" in lower case with a value, a bare \n after DrawDll, and
  // no line end at all after "Other 5".
  dir.Write("game.ini",
            "// Graphics\r\n"
            "window 1\r\n"
            "Resolution 640x480\r\n"
            "#ifdef FAST\r\n"
            "resolution 320x240\r\n"
            "#endif\r\n"
            "DrawDll RenderD3D.dll\n"
            "Other 5");
  UseOptionsFile("game.ini");
  Read({{"Resolution", "1024x768"}, {"ShadowDetail", "1"}, {"ColorDepth", "32"}, {"Window", ""}});
  EXPECT_TRUE(system->SaveGraphicsOptions());
  EXPECT_TRUE(log.Contains("Saving graphics options to " + dir.File("game.ini")));
  // Found keys are rewritten where they stand, and "window 1" becomes a bare "Window". Keys
  // without a line are added at the end, even TextureResolution, which no option set. Every line
  // now ends in \r\n.
  EXPECT_EQ(dir.Read("game.ini"),
            "// Graphics\r\n"
            "Window\r\n"
            "Resolution 1024x768\r\n"
            "#ifdef FAST\r\n"
            "resolution 320x240\r\n"
            "#endif\r\n"
            "DrawDll RenderD3D.dll\r\n"
            "Other 5\r\n"
            "ColorDepth 32\r\n"
            "ShadowDetail 1\r\n"
            "TextureResolution 0\r\n");

  // Full screen: every "Window" line goes, none is added.
  Read({{"Window", "0"}});
  EXPECT_TRUE(system->SaveGraphicsOptions());
  std::string text = dir.Read("game.ini");
  EXPECT_EQ(text.find("Window"), std::string::npos);
  // ColorDepth was added by the first save; the second one keeps it in that place.
  EXPECT_NE(text.find("Other 5\r\nColorDepth 32\r\n"), std::string::npos);
  EXPECT_NE(text.find("// Graphics\r\nResolution 1024x768\r\n#ifdef FAST"), std::string::npos);
}

TEST_F(WintelOptionsTest, AFileWithAByteOrderMarkKeepsItAndItsFirstLineIsRewritten) {
  // The mark stands directly before "Resolution". If its bytes were taken as part of the key, the
  // line would not be recognised and would keep its old value.
  dir.Write("marked.ini", std::string(Utf8Bom) + "Resolution 640x480\r\nOther 5\r\n");
  UseOptionsFile("marked.ini");
  Read({{"Resolution", "1024x768"}, {"Window", ""}});
  EXPECT_TRUE(system->SaveGraphicsOptions());
  std::string text = dir.Read("marked.ini");
  // Searching backwards from position 0 can only match at the start, so this is a prefix check
  // that leaves added lines at the end open.
  EXPECT_EQ(text.rfind(std::string(Utf8Bom) + "Resolution 1024x768\r\nOther 5\r\n", 0), 0u) << text;
}

TEST_F(WintelOptionsTest, NothingIsWrittenWithoutAnOptionsFile) {
  // Two ways to have no file: a command line that names none, and one that names a file not on
  // disk.
  system->SetCommandLine("-o \"Window 0\"");
  EXPECT_FALSE(system->SaveGraphicsOptions());
  UseOptionsFile("absent.ini");
  EXPECT_FALSE(system->SaveGraphicsOptions());

  dir.Write("keep.ini", "Resolution 1x1\r\n");
  UseOptionsFile("keep.ini");
  // With DisableOptions the save still returns true but leaves the file as it was, so a true
  // result does not mean that something was written.
  Read({{"DisableOptions", ""}});
  EXPECT_TRUE(system->SaveGraphicsOptions());
  EXPECT_EQ(dir.Read("keep.ini"), "Resolution 1x1\r\n");
}

}  // namespace
