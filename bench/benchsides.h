// The engine's run of a benchmark whose two sides are two scenes: one run object, made and started
// at the first case, entered on the side each case asks for, and dropped for good (its error kept)
// when it fails. Run has Start(std::string* error), Enter(Side, std::string* error) and Frame().
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>

// Keeps what failed for the case to report; false, for the caller to return.
inline bool BenchFail(std::string* error, const char* what) {
  *error = what;
  return false;
}

template <class Run, class Side>
class BenchSides {
 public:
  ~BenchSides() { delete m_run; }

  // The run, entered on the side; null (the case skipped with the error) when it failed.
  Run* Enter(benchmark::State& state, Side side) {
    if (!m_run && m_error.empty()) {
      m_run = new Run();
      if (!m_run->Start(&m_error)) Drop();
    }
    if (m_run && !m_run->Enter(side, &m_error)) Drop();
    if (!m_run) state.SkipWithError(m_error.c_str());
    return m_run;
  }

  // Times the given count of the side's frames an iteration.
  void Frames(benchmark::State& state, Side side, int framesPerRun) {
    Run* run = Enter(state, side);
    if (!run) return;
    for (auto _ : state) {
      for (int i = 0; i < framesPerRun; ++i) {
        if (!run->Frame()) return state.SkipWithError("the engine stopped");
      }
    }
  }

  // Registers the pair "<name>/engine" and "<name>/reference", timing the frames of either side.
  void Register(const std::string& name, Side engine, Side reference, int framesPerRun) {
    const std::pair<const char*, Side> pairs[] = {{"/engine", engine}, {"/reference", reference}};
    for (const auto& pair : pairs) {
      const Side side = pair.second;
      benchmark::RegisterBenchmark((name + pair.first).c_str(), [this, side,
                                                                 framesPerRun](benchmark::State& state) {
        Frames(state, side, framesPerRun);
      })->Unit(benchmark::kMillisecond);
    }
  }

  // Ends the run (and its engine) before the program does.
  void Drop() {
    delete m_run;
    m_run = nullptr;
  }

 private:
  Run* m_run = nullptr;
  std::string m_error;
};
