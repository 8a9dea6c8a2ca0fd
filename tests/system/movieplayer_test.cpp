// The movie player: a movie plays to its end into the main window; a movie that cannot play is
// reported with the failing step and leaves nothing behind.
#include <SDL.h>

#include <string>

#include "engine/system/_wintel/zmovieplayer.h"
#include "platform/movie/pmovietypes.h"
#include "tests/common/testmovie.h"
#include "tests/system/systemfixture.h"

namespace {

const std::string Dashes(70, '-');

class MoviePlayerTest : public SystemTest {
 protected:
  // Video and its GL library stay loaded for the rest of the program: Mesa's driver leaves a few
  // allocations behind when it is unloaded.
  static void SetUpTestSuite() {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(SDL_GL_LoadLibrary(nullptr), 0) << SDL_GetError();
  }

  TempDir dir;
};

TEST_F(MoviePlayerTest, PlaysAShortMovieToItsEnd) {
  TestMovie movie;
  movie.width = 40;
  movie.height = 30;
  movie.colors = {0x101010, 0x202020, 0x303030, 0x404040, 0x505050, 0x606060, 0x707070, 0x808080};
  movie.withSound = true;
  ASSERT_TRUE(WriteTestMovie(dir.File("intro.avi"), movie));
  ZMoviePlayer player(system->GetMainWindow());
  // Data paths name folders with backslashes.
  EXPECT_TRUE(player.Play((dir.path() + "\\intro.avi").c_str()));
  EXPECT_EQ(player.GetFrameCount(), 8);
  EXPECT_TRUE(log.Contains("rect "));
  EXPECT_FALSE(log.Contains("ERROR"));
  EXPECT_EQ(PlatformMovieLiveObjects(), 0);
  // Without a window the movie still runs its course, unseen.
  ZMoviePlayer unseen(nullptr);
  EXPECT_TRUE(unseen.Play(dir.File("intro.avi").c_str()));
  EXPECT_EQ(unseen.GetFrameCount(), 8);
  EXPECT_TRUE(log.Contains("rect 0 0 0 0"));
}

TEST_F(MoviePlayerTest, AMovieThatCannotPlayIsReportedAndReleased) {
  ZMoviePlayer player(system->GetMainWindow());
  EXPECT_FALSE(player.Play(dir.File("missing.avi").c_str()));
  EXPECT_TRUE(log.Contains("Windows ERROR: No such file or directory"));
  EXPECT_TRUE(
      log.Contains("\n" + Dashes + "\nERROR: 0x80070002 - PM_E_FILENOTFOUND\npAMStream->OpenFile(wPath, 0)"));
  EXPECT_EQ(player.GetFrameCount(), 0);
  EXPECT_EQ(PlatformMovieLiveObjects(), 0);

  log.Clear();
  dir.Write("broken.avi", "RIFF0000AVI LIST no pictures here");
  EXPECT_FALSE(player.Play(dir.File("broken.avi").c_str()));
  EXPECT_TRUE(log.Contains(" - PM_E_UNSUPPORTEDSTREAM\npAMStream->OpenFile(wPath, 0)"));
  EXPECT_EQ(PlatformMovieLiveObjects(), 0);
}

}  // namespace
