#include "commands/TrainingWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

#include "commands/RecordingShell.h"
#include "commands/Train.h"
#include "commands/TrainingStop.h"
#include "core/Parallel.h"
#include "core/Random.h"

namespace volmar {

namespace {

// The workers' copies of the workspace, kept from one run to the next:
// making one (15 MB, zeroed and paged in anew) costs more than a whole run
// on small data. At most one per worker a run has had, and no more than
// MaxSpareCopies.
constexpr std::size_t MaxSpareCopies = 8;
std::mutex copiesMutex;
std::vector<std::unique_ptr<Workspace>> spareCopies;

// A copy of ws's values for a worker.
std::unique_ptr<Workspace> workerCopy(const Workspace& ws) {
  std::unique_ptr<Workspace> copy;
  {
    std::lock_guard<std::mutex> lock(copiesMutex);
    if (!spareCopies.empty()) {
      copy = std::move(spareCopies.back());
      spareCopies.pop_back();
    }
  }
  if (!copy) copy = Workspace::create();
  CopyValuesOfCases(values(*copy), values(ws));
  return copy;
}

// Gives a worker's copy back for the next run.
struct CopyReturn {
  std::unique_ptr<Workspace>& copy;
  ~CopyReturn() {
    if (!copy) return;
    try {
      std::lock_guard<std::mutex> lock(copiesMutex);
      if (spareCopies.size() < MaxSpareCopies) spareCopies.push_back(std::move(copy));
    } catch (...) {
      // Without room to keep it the copy is freed.
    }
  }
};

// What a unit done on a worker leaves for the shown workspace: every value
// a serial unit would have left there.
struct UnitResult {
  std::vector<float> prototypes, bestStart;     // n rows of NumVars
  std::vector<std::int8_t> adjacency, edgeAge;  // n x n
  std::vector<double> sammonX, sammonY, dist;   // 1..n
  std::vector<std::int8_t> ranking, labels;     // 1..n; the cases of column r
  std::vector<std::int32_t> classSize;          // 1..n
  double sumDist = 0, repSumDist = 0;
  float wssi = 0;
  std::uint32_t rngState = 0;

  void take(const Workspace& w, const Unit& u) {
    const int n = u.n;
    for (int k = 1; k <= n; ++k) {
      prototypes.insert(prototypes.end(), w.Prototypes.row(k), w.Prototypes.row(k) + w.NumVars);
      if (n >= 2) bestStart.insert(bestStart.end(), w.BestStart.row(k), w.BestStart.row(k) + w.NumVars);
      dist.push_back(w.Dist[k]);
    }
    sumDist = w.SumDist[n];
    wssi = w.WSSI[n];
    rngState = w.Rng.state();
    if (n == 1) return;
    for (int k = 1; k <= n; ++k) {
      for (int j = 1; j <= n; ++j) {
        adjacency.push_back(w.Adjacency(k, j));
        edgeAge.push_back(w.EdgeAge(k, j));
      }
      ranking.push_back(w.Ranking[k]);
      classSize.push_back(w.ClassSize[k]);
      if (w.NeighborUpdate) {
        sammonX.push_back(w.SammonX[k]);
        sammonY.push_back(w.SammonY[k]);
      }
    }
    for (int c = 1; c <= w.NumCases; ++c) labels.push_back(w.ClassLabels(c, u.r));
    repSumDist = w.RepSumDist[u.r];
  }

  void putInto(Workspace& ws, const Unit& u) const {
    const int n = u.n;
    const auto vars = static_cast<std::size_t>(ws.NumVars);
    ws.NumPrototypes = n;
    for (int k = 1; k <= n; ++k) {
      const auto row = static_cast<std::size_t>(k - 1);
      std::copy_n(prototypes.begin() + static_cast<std::ptrdiff_t>(row * vars), vars, ws.Prototypes.row(k));
      if (n >= 2) std::copy_n(bestStart.begin() + static_cast<std::ptrdiff_t>(row * vars), vars, ws.BestStart.row(k));
      ws.Dist[k] = dist[row];
    }
    ws.SumDist[n] = sumDist;
    ws.WSSI[n] = wssi;
    ws.Rng.setSeed(rngState);
    if (n == 1) return;
    std::size_t a = 0;
    for (int k = 1; k <= n; ++k) {
      const auto row = static_cast<std::size_t>(k - 1);
      for (int j = 1; j <= n; ++j, ++a) {
        ws.Adjacency(k, j) = adjacency[a];
        ws.EdgeAge(k, j) = edgeAge[a];
      }
      ws.Ranking[k] = ranking[row];
      ws.ClassSize[k] = classSize[row];
      if (!sammonX.empty()) {
        ws.SammonX[k] = sammonX[row];
        ws.SammonY[k] = sammonY[row];
      }
    }
    for (int c = 1; c <= ws.NumCases; ++c) ws.ClassLabels(c, u.r) = labels[static_cast<std::size_t>(c - 1)];
    ws.RepSumDist[u.r] = repSumDist;
  }
};

TrainingUnitHook& unitHook() {
  static TrainingUnitHook hook;
  return hook;
}

// (See playUnitsOnWorkers.)
class ParallelUnits {
 public:
  ParallelUnits(Context& ctx, std::vector<Unit> units, int threads, int tmax, RunProgress* progress)
      : ctx_(ctx), units_(std::move(units)), slots_(units_.size()), tmax_(tmax), progress_(progress) {
    back_ = static_cast<int>(units_.size());
    const int workers = BalancedWorkers(back_, threads);
    const int fromBack = std::max(1, 2 * workers - back_);
    for (int w = 0; w < workers; ++w) {
      // Counted first: a worker that ends at once counts itself out.
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++workersLeft_;
      }
      try {
        workers_.emplace_back([this, w, fromBack] { work(w < fromBack); });
      } catch (const std::system_error& e) {
        // The system has no room for another thread: the workers that
        // started take every unit between them.
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          --workersLeft_;
        }
        if (!workers_.empty()) break;
        throw CommandError(std::string("The training run could not start its threads: ") + e.what());
      } catch (...) {
        end();
        throw;
      }
    }
  }

  ParallelUnits(const ParallelUnits&) = delete;
  ParallelUnits& operator=(const ParallelUnits&) = delete;
  ~ParallelUnits() { end(); }

  // `completed` is called with N when the last unit of N has been played.
  void playAll(const std::function<void(int n)>& completed) {
    for (std::size_t u = 0; u < units_.size(); ++u) {
      play(u);
      if (u + 1 == units_.size() || units_[u + 1].n != units_[u].n) completed(units_[u].n);
    }
  }

 private:
  // What the player and the worker of one unit share.
  struct Slot {
    std::unique_ptr<RecordingShell> calls;  // set when a worker takes the unit
    bool finished = false;
    bool stopped = false;  // it ended at a stop point, not by an error of its own
    std::exception_ptr error;
    UnitResult result;
  };

  void play(std::size_t u) {
    Slot& slot = slots_[u];
    for (;;) {
      if (ctx_.stopRequested.load()) throw CommandStopped();
      std::unique_lock<std::mutex> lock(mutex_);
      const bool finished = slot.finished;
      // Taken after `finished` was read: a finished unit has kept all.
      std::vector<RecordingShell::Call> calls;
      if (slot.calls) calls = slot.calls->take();
      if (!finished && calls.empty()) {
        // A unit that no worker took is never coming once the workers stop.
        if (!slot.calls && (failure_ || workersLeft_ == 0)) {
          if (failure_) std::rethrow_exception(failure_);
          if (setUpFailure_) std::rethrow_exception(setUpFailure_);
          throw std::logic_error("a unit of the training run was left without a worker");
        }
        done_.wait_for(lock, std::chrono::milliseconds(20));
        lock.unlock();
        ctx_.shell.keepResponsive();
        continue;
      }
      lock.unlock();
      // A stop asked for while the calls are played takes effect at once,
      // as the serial run stops at its next epoch or trial: what the
      // worker did beyond is never shown.
      for (const RecordingShell::Call& call : calls) {
        call(ctx_.shell, ctx_.ws);
        if (ctx_.stopRequested.load()) throw CommandStopped();
      }
      if (!finished) continue;
      if (slot.error) {
        // A unit stopped because another failed reports that failure.
        lock.lock();
        if (slot.stopped && failure_) std::rethrow_exception(failure_);
        std::rethrow_exception(slot.error);
      }
      slot.result.putInto(ctx_.ws, units_[u]);
      slot.result = UnitResult();
      slot.calls.reset();
      return;
    }
  }

  void end() {
    stop_.store(true);
    for (std::thread& t : workers_)
      if (t.joinable()) t.join();
    workers_.clear();
  }

  // The next unit to run, or -1 when none is left; its slot gets the
  // recording shell that its worker fills.
  int next(bool fromBack, const Workspace& copy) {
    auto calls = std::make_unique<RecordingShell>(copy);
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_.load() || front_ >= back_) return -1;
    const int u = fromBack ? --back_ : front_++;
    slots_[static_cast<std::size_t>(u)].calls = std::move(calls);
    return u;
  }

  void fail(std::exception_ptr error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = error;
    stop_.store(true);
  }

  void work(bool fromBack) {
    const EngineSerialScope serial;  // the other cores are busy with units
    try {
      if (const TrainingUnitHook& hook = unitHook()) hook(TrainingUnitPoint::WorkerSetUp, -1);
      std::unique_ptr<Workspace> copy = workerCopy(ctx_.ws);
      const CopyReturn giveBack{copy};
      for (int u = next(fromBack, *copy); u >= 0; u = next(fromBack, *copy)) {
        Slot& slot = slots_[static_cast<std::size_t>(u)];
        std::exception_ptr error;
        bool stopped = false;
        try {
          runUnit(*copy, u, *slot.calls, slot.result);
        } catch (const CommandStopped&) {
          error = std::current_exception();
          stopped = true;
        } catch (...) {
          error = std::current_exception();
          fail(error);
        }
        {
          std::lock_guard<std::mutex> lock(mutex_);
          slot.error = error;
          slot.stopped = stopped;
          slot.finished = true;
        }
        done_.notify_all();
      }
    } catch (...) {
      // The copy or a recording shell could not be made: this worker takes
      // no (further) unit, and the others run them all. Only when no worker
      // is left for a unit does the run end, with this reason; so the run
      // does not depend on how fast the others were.
      std::lock_guard<std::mutex> lock(mutex_);
      if (!setUpFailure_) setUpFailure_ = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --workersLeft_;
    }
    done_.notify_all();
  }

  void runUnit(Workspace& w, int index, RecordingShell& calls, UnitResult& result) {
    const Unit& unit = units_[static_cast<std::size_t>(index)];
    if (const TrainingUnitHook& hook = unitHook()) hook(TrainingUnitPoint::UnitStart, index);
    w.Rng.setSeed(unit.start);
    w.Rng.setSeedSource(std::make_unique<SeedList>(unit.seeds));
    Context unitCtx(w, calls);
    runTrainingUnit(unitCtx, tmax_, stop_, &calls, progress_, unit.n, unit.r);
    if (w.Rng.state() != unit.end)
      throw std::logic_error("a unit of the training run ended at another random state than planned");
    result.take(w, unit);
    if (const TrainingUnitHook& hook = unitHook()) hook(TrainingUnitPoint::UnitEnd, index);
  }

  Context& ctx_;
  const std::vector<Unit> units_;
  std::vector<Slot> slots_;
  const int tmax_;
  RunProgress* const progress_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::atomic<bool> stop_{false};
  std::exception_ptr failure_;       // the first failure of a unit
  std::exception_ptr setUpFailure_;  // the first worker that could not set up
  int front_ = 0;
  int back_ = 0;
  int workersLeft_ = 0;
  std::vector<std::thread> workers_;
};

}  // namespace

void playUnitsOnWorkers(Context& ctx, std::vector<Unit> units, int threads, int tmax, RunProgress* progress,
                        const std::function<void(int n)>& completed) {
  ParallelUnits(ctx, std::move(units), threads, tmax, progress).playAll(completed);
}

void setTrainingUnitHook(TrainingUnitHook hook) { unitHook() = std::move(hook); }

}  // namespace volmar
