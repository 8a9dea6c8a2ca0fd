/*
 * Runs a program in a temporary folder of its own and gives back its exit code and everything it
 * printed. The calls that set a run up only collect arguments, environment values and a signal;
 * Start then forks, sends the output to a file, waits under a time guard and reads that file into
 * m_output. The search functions at the end work on that text, so they are of use only after a
 * run. A separate part reads uncompressed TGA screenshots and compares or measures their pixels,
 * counting y from the top although the rows are stored from the bottom.
 */
#include "tests/common/programrun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "testpaths.h"

extern char** environ;

namespace {

const char ScriptName[] = "input.txt";
const char OutputName[] = "output.txt";

// A file that cannot be opened reads as an empty text.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The test's environment with the run's own: no display, no sound card, and the home, settings,
// state and documents (where the profiles go) folders inside the run's folder, so nothing of the
// user's is read or written.
// A test's own values (given) take the place of these.
std::vector<std::string> RunEnvironment(const TempDir& dir,
                                        const std::vector<std::pair<std::string, std::string>>& given) {
  std::vector<std::pair<std::string, std::string>> own = {
      {"SDL_VIDEODRIVER", "offscreen"},
      {"SDL_AUDIODRIVER", "dummy"},
      {"HOME", dir.path()},
      {"XDG_CONFIG_HOME", dir.File("config")},
      {"XDG_STATE_HOME", dir.File("state")},
      {"XDG_DOCUMENTS_DIR", dir.File("documents")},
  };
  for (const auto& value : given) {
    // Erasing the earlier pair first leaves one value per name; when a test gives a name twice,
    // the later value stands.
    std::erase_if(own, [&value](const auto& pair) { return pair.first == value.first; });
    own.push_back(value);
  }
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& pair : own) replaced = replaced || pair.first == name;
    // Inherited entries with a name of the run's own are dropped, since a name listed twice would
    // leave it open which value the program reads.
    if (!replaced) environment.push_back(text);
  }
  for (const auto& pair : own) environment.push_back(pair.first + "=" + pair.second);
  return environment;
}

// The pointers lead into the given strings, which must stay alive and unchanged as long as the
// array is used. The null at the end is what execve stops at.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Every thread's stack of a running program, as the debugger prints them; what went wrong instead
// when it could not attach.
std::string ThreadStacks(pid_t program) {
  // With -nx the debugger skips its start-up files, and 2>&1 puts its error messages into the
  // text, so a refused attach explains itself.
  const std::string command = "gdb -nx -batch -p " + std::to_string(program) +
                              " -ex 'set pagination off' -ex 'thread apply all bt' 2>&1";
  std::string text;
  if (FILE* gdb = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, gdb)) > 0;) text.append(buffer, got);
    pclose(gdb);
  }
  return text.empty() ? "(the debugger printed nothing: is gdb installed?)\n" : text;
}

// Waits for the program to end. When it has not ended after the guard's seconds, its threads'
// stacks are added to the output and printed (so a stall names its place in the test's log) before
// SIGALRM ends it. Without a process descriptor (an old kernel) the alarm set in the child does.
bool WaitWithGuard(pid_t child, unsigned guardSeconds, int* status, std::string* stacks) {
  // The descriptor becomes readable when the process ends, which lets poll wait for the end with a
  // time limit; waitpid has none.
  const int descriptor = int(syscall(SYS_pidfd_open, child, 0));
  if (descriptor >= 0) {
    pollfd ended = {descriptor, POLLIN, 0};
    int ready;
    // A signal that interrupts the wait starts it again with the full time.
    while ((ready = poll(&ended, 1, int(guardSeconds * 1000))) < 0 && errno == EINTR) {
    }
    close(descriptor);
    // Zero means the time ran out with the program still running; its stacks must be taken before
    // the signal ends it.
    if (ready == 0) {
      *stacks = ThreadStacks(child);
      fprintf(stderr, "The program (pid %d) did not end within %u s; its threads:\n%s", int(child),
              guardSeconds, stacks->c_str());
      kill(child, SIGALRM);
    }
  }
  // Collects the exit status in every case. The child stays unreaped until here, so its process id
  // cannot have passed to another process when kill is called.
  return waitpid(child, status, 0) == child;
}

// Sends the signal once the output file holds the text; nothing when the program ends first.
void SignalWhenOutputHas(pid_t child, const std::string& output, const std::string& text, int signal) {
  const int descriptor = int(syscall(SYS_pidfd_open, child, 0));
  if (descriptor < 0) return;
  pollfd ended = {descriptor, POLLIN, 0};
  constexpr int LookEveryMilliseconds = 20;
  // Starting with ready at 0 looks at the output once before the first wait. After that the file
  // is read again every 20 ms until the text appears or the descriptor reports the program's end.
  for (int ready = 0; ready == 0 || (ready < 0 && errno == EINTR);
       ready = poll(&ended, 1, LookEveryMilliseconds)) {
    if (ReadWhole(output).find(text) == std::string::npos) continue;
    kill(child, signal);
    break;
  }
  close(descriptor);
}

}  // namespace

// Pictures ---------------------------------------------------------------------------------------

TgaPicture TgaPicture::Read(const std::string& path) {
  // Read in one piece: a picture is megabytes, and byte by byte through the sanitized stream
  // iterators it took longer than the comparisons.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // The file is opened at its end, so tellg gives its size. A failed open gives no bytes, and a
  // position of -1 is raised to 0 before it becomes a size.
  std::vector<u8> file(in ? size_t(std::max<std::streamoff>(in.tellg(), 0)) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()));
  // A short read empties the buffer, so the size check below answers with an empty picture.
  if (!in) file.clear();
  TgaPicture picture;
  // Accepts only uncompressed true-colour images (type 2) with 32 bits a pixel, behind the
  // format's 18-byte header. Anything else gives the empty picture.
  if (file.size() < 18 || file[2] != 2 || file[16] != 32) return picture;
  // Both sizes are stored low byte first: the bytes 128 and 2 give 128 + 2 * 256 = 640.
  int width = file[12] | file[13] << 8, height = file[14] | file[15] << 8;
  // The header's first byte is the length of an identification text that stands between the header
  // and the pixels.
  size_t start = 18 + size_t(file[0]), bytes = size_t(width) * size_t(height) * 4;
  // Checked before the copy, so a file cut short never leads to a read past its end.
  if (file.size() < start + bytes) return picture;
  picture.width = width;
  picture.height = height;
  picture.bgra.assign(file.begin() + long(start), file.begin() + long(start + bytes));
  return picture;
}

TgaPicture::Rgb TgaPicture::At(int x, int y) const {
  // A place outside the picture reads as black, which lets callers pass areas that reach over the
  // edge.
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0};
  // In a picture 480 rows high, y = 0 is stored row 479. The four bytes of a pixel are blue,
  // green, red and alpha, hence the reversed order in the answer.
  const size_t at = (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;
  return {bgra[at + 2], bgra[at + 1], bgra[at]};
}

int TgaPicture::DifferingPixels(const TgaPicture& other, int tolerance) const {
  return DifferingPixelsIn(other, 0, 0, width, height, tolerance);
}

int TgaPicture::PixelsNear(u32 colour, int tolerance) const {
  // The colour is packed as 0xRRGGBB; bits above the lowest 24 are ignored.
  const int r = int(colour >> 16 & 0xFF), g = int(colour >> 8 & 0xFF), b = int(colour & 0xFF);
  int count = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb c = At(x, y);
      count +=
          std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
    }
  return count;
}

// The parameters width and height are the area's and hide the picture's own. Parts of the area
// outside the picture count as dark, because At answers black there.
double TgaPicture::DarkShareIn(int left, int top, int width, int height) const {
  if (width <= 0 || height <= 0) return 0.0;
  int dark = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) {
      const Rgb c = At(x, y);
      dark += c.r < 80 && c.g < 80 && c.b < 80 ? 1 : 0;
    }
  return double(dark) / double(width * height);
}

double TgaPicture::MeanBrightness() const {
  if (empty()) return 0.0;
  double sum = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb c = At(x, y);
      sum += c.r + c.g + c.b;
    }
  // The mean is taken over the three channels, so it runs from 0 for black to 255 for white.
  return sum / (3.0 * width * height);
}

int TgaPicture::DifferingPixelsIn(const TgaPicture& other, int left, int top, int areaWidth, int areaHeight,
                                  int tolerance) const {
  // Pictures of different sizes cannot be compared pixel by pixel, so the whole area counts as
  // differing.
  if (width != other.width || height != other.height) return areaWidth * areaHeight;
  int differing = 0;
  // The area is cut to the picture here, since the bytes are read directly and not through At.
  for (int y = std::max(top, 0); y < std::min(top + areaHeight, height); ++y) {
    int row = height - 1 - y;  // rows are stored from the bottom
    for (int x = std::max(left, 0); x < std::min(left + areaWidth, width); ++x) {
      size_t at = (size_t(row) * size_t(width) + size_t(x)) * 4;
      for (size_t c = 0; c < 3; ++c) {
        if (std::abs(int(bgra[at + c]) - int(other.bgra[at + c])) > tolerance) {
          ++differing;
          // One channel over the tolerance is enough, and leaving the loop counts the pixel once.
          // Alpha is not compared.
          break;
        }
      }
    }
  }
  return differing;
}

std::string FirstDifferingLine(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const size_t start = a.rfind('\n', at) == std::string::npos ? 0 : a.rfind('\n', at) + 1;
  return "\n  first: " + a.substr(start, a.find('\n', at) - start) +
         "\n  second: " + b.substr(start, b.find('\n', at) - start);
}

std::vector<std::string> PrintedFlags(const std::string& output, const std::string& object) {
  std::vector<std::string> flags;
  const std::string tag = object + " [";
  for (size_t at = output.find(tag); at != std::string::npos; at = output.find(tag, at + 1)) {
    const size_t from = output.find(']', at), to = output.find('\n', at);
    // The text starts with the closing bracket itself: for the object "Door", the line "Door
    // [1,2,3] open" gives "] open".
    flags.push_back(output.substr(from, to - from));
  }
  return flags;
}

std::vector<ZVec3> PrintedPlaces(const std::string& output, const std::string& object) {
  std::vector<ZVec3> places;
  const std::string tag = object + " [";
  for (size_t at = output.find(tag); at != std::string::npos; at = output.find(tag, at + 1)) {
    ZVec3 place{};
    // Reading starts right after the object's name. A bracket that does not hold three numbers is
    // passed over, so this list can be shorter than the one PrintedFlags gives.
    if (sscanf(output.c_str() + at + object.size(), " [%f,%f,%f]", &place.x, &place.y, &place.z) == 3)
      places.push_back(place);
  }
  return places;
}

// The run ----------------------------------------------------------------------------------------

const char* ProgramRun::ProgramFile() { return testpaths::Program; }

const char* ProgramRun::SampleProjectFolder() { return testpaths::SampleProject; }

ProgramRun::ProgramRun() {
  // The program works on a copy of the project, so what it writes there changes neither the
  // build's sample nor another run.
  std::filesystem::copy(testpaths::SampleProject, ProjectPath(), std::filesystem::copy_options::recursive);
  // Games saved by a person's run on the build's sample project are no part of a run's start.
  for (const char* saves : {"Save", "Savegame"}) std::filesystem::remove_all(ProjectPath() + "/" + saves);
  Option("ShowEveryNthFrame 7");
}

ProgramRun::~ProgramRun() = default;

ProgramRun& ProgramRun::Option(const std::string& line) {
  m_arguments.push_back("-o");
  m_arguments.push_back(line);
  return *this;
}

ProgramRun& ProgramRun::Argument(const std::string& argument) {
  m_arguments.push_back(argument);
  return *this;
}

ProgramRun& ProgramRun::Script(const std::string& text) {
  // The script is written at once under a fixed name, so a second call replaces the text of the
  // first.
  m_dir.Write(ScriptName, text);
  return Option(std::string("InputScript ") + File(ScriptName));
}

ProgramRun& ProgramRun::Scene(const std::string& name) {
  m_scene = name;
  return *this;
}

ProgramRun& ProgramRun::WithoutSampleScene() {
  m_sampleScene = false;
  return *this;
}

ProgramRun& ProgramRun::HangGuard(unsigned seconds) {
  m_hangGuardSeconds = seconds;
  return *this;
}

// The signal is sent once in a run; a signal of 0 means none.
ProgramRun& ProgramRun::SignalOnceOutputHas(int signal, const std::string& text) {
  m_signal = signal;
  m_signalAfter = text;
  return *this;
}

std::vector<std::string> ProgramRun::Arguments() const {
  std::vector<std::string> arguments = {testpaths::Program};
  auto option = [&arguments](const std::string& line) {
    arguments.push_back("-o");
    arguments.push_back(line);
  };
  if (m_sampleScene) {
    option("RawProjectPath " + ProjectPath());
    option("StreamIdxPath " + ProjectPath() + "/");
    option("DefaultScene " + m_scene);
  }
  option("Window");
  option("Resolution " + std::to_string(Width) + "x" + std::to_string(Height));
  std::ostringstream step;
  step << "FixedFrameStep " << FrameStep;
  option(step.str());
  // The caller's options follow the standard ones, in the order they were added.
  arguments.insert(arguments.end(), m_arguments.begin(), m_arguments.end());
  return arguments;
}

ProgramRun& ProgramRun::Environment(const std::string& name, const std::string& value) {
  m_environment.emplace_back(name, value);
  return *this;
}

int ProgramRun::Run() { return Start(Arguments()); }

// Takes only the given arguments: options, script and scene set on this object are not passed on,
// while its environment, guard and signal still apply.
int ProgramRun::RunProgram(const std::string& file, const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {file};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return Start(std::move(all));
}

int ProgramRun::Start(std::vector<std::string> arguments) {
  // All strings and pointer arrays are made before the fork, because allocating in the child could
  // wait forever for a lock that another thread held at that moment.
  std::vector<std::string> environment = RunEnvironment(m_dir, m_environment);
  std::vector<char*> argv = Pointers(arguments), envp = Pointers(environment);
  std::string folder = m_dir.path(), output = File(OutputName);
  pid_t parent = getpid();
  unsigned hangGuard = m_hangGuardSeconds;
  pid_t child = fork();
  if (child == 0) {
    // Only system calls from here on: the program goes with the test that started it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the test ended before prctl took effect, no death signal would come; a changed parent id
    // shows that case.
    if (getppid() != parent) _exit(127);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard output and error share one open file and so one write position, which keeps their
    // texts from overwriting each other.
    if (out < 0 || chdir(folder.c_str()) != 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
    // The test's debugger may attach to print the stacks of a hung run (where attaching is
    // limited to a process's ancestors). Both settings are kept across execve.
    prctl(PR_SET_PTRACER, parent);
    alarm(hangGuard + 60);  // the last resort, should the guard's debugger hang too
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  std::string stacks;
  // This wait comes before the guard's time begins; for a program that never prints the text, the
  // alarm set in the child is the limit.
  if (child > 0 && m_signal) SignalWhenOutputHas(child, output, m_signalAfter, m_signal);
  bool waited = child > 0 && WaitWithGuard(child, hangGuard, &status, &stacks);
  m_output = ReadWhole(output);
  if (!stacks.empty())
    m_output += "\n[did not end within " + std::to_string(hangGuard) + " s; its threads:]\n" + stacks;
  // A failed fork or wait and an end by signal all answer -1; for a signal, the line added to the
  // output tells which one it was.
  if (!waited) return -1;
  if (WIFSIGNALED(status)) m_output += "\n[ended by signal " + std::to_string(WTERMSIG(status)) + "]\n";
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ProgramRun::OutputCount(const std::string& part) const {
  int count = 0;
  // The search goes on behind each match, so matches do not overlap: "aa" occurs once in "aaa".
  for (size_t at = m_output.find(part); at != std::string::npos; at = m_output.find(part, at + part.size()))
    ++count;
  return count;
}

std::string ProgramRun::OutputLinesWith(const std::string& part) const {
  std::string found;
  std::istringstream lines(m_output);
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) != std::string::npos) found += line + "\n";
  return found;
}

int ProgramRun::FrameTheWaitHeld(const std::string& condition) const {
  const std::string said = "'" + condition + "' held before frame ";
  const size_t at = m_output.find(said);
  // For the condition X, the text "'X' held before frame 120" gives 120. The first such line
  // counts; without one the answer is -1.
  return at == std::string::npos ? -1 : atoi(m_output.c_str() + at + said.size());
}

std::string ProgramRun::OutputWithoutFolder() const {
  std::string log = m_output;
  // An empty name gives the folder with its closing slash, so a path to input.txt in it becomes
  // "<run>input.txt". The folder's name differs from run to run, and without it the logs of two
  // runs can be compared.
  const std::string folder = File("");
  std::string backslashed = folder;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  for (const std::string& path : {folder, backslashed})
    for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, at))
      log.replace(at, path.size(), "<run>");
  return log;
}

bool ProgramRun::Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }
