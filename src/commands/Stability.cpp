/*
 * Runs bootstrap stability studies. A global study compares two fits of each pair by the adjusted
 * Rand index, for every number of prototypes in a range; a segment study scores each current
 * segment by its best Jaccard match in both fits of a pair. The path runs from the dialog through
 * readStabilityDialog to runStability, which checks the settings and seeds the generator.
 * planPairs gives every pair its own start state, found by jumping ahead over the draws of all
 * earlier pairs, so results do not depend on which thread fits which pair. PairRunner fits the
 * pairs on worker threads. The values then either go to a part file for a split task, later joined
 * by mergeStabilityParts, or fill a StabilityResult that report shows and keeps in ctx.stability
 * for saving.
 */
#include "commands/Stability.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>

#include "commands/ClassifyingCommands.h"
#include "commands/Profiles.h"
#include "commands/PrototypeNames.h"
#include "commands/SafeFiles.h"
#include "commands/SaveFiles.h"
#include "commands/StabilityParts.h"
#include "core/NeuralGas.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/Parallel.h"
#include "core/Random.h"
#include "core/Stability.h"

namespace volmar {

namespace {

// ---- Reporting ---------------------------------------------------------------

std::string padLeft(const std::string& s, std::size_t width) {
  // Strings at or over the width are returned unchanged; "12" padded to 5 becomes three spaces and
  // "12".
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Seven characters match each field of the table header ("    min", " median"), so the values line
// up under their labels.
std::string valueText(double v) { return padLeft(formatPicture(v, "0.000"), 7); }

bool isGlobal(const StabilityResult& r) { return r.settings.kind == StabilityKind::Global; }

// ---- The pairs of a study --------------------------------------------------------

// One pair of fits: its column (number of prototypes or 0 for segments),
// its number within the column and the generator's state it starts from.
struct PairJob {
  int prototypes = 0;
  int column = 0;  // 0-based
  int pair = 0;    // 0-based
  std::uint32_t start = 0;
};

// Every pair of the study in serial order with its start state, from the
// state s0 the study's seed gives.
std::vector<PairJob> planPairs(const Workspace& ws, const StabilitySettings& s, int prototypes, std::uint32_t s0) {
  std::vector<PairJob> jobs;
  std::uint32_t state = s0;
  const int first = s.kind == StabilityKind::Global ? s.lower : prototypes;
  const int last = s.kind == StabilityKind::Global ? s.upper : prototypes;
  for (int n = first; n <= last; ++n) {
    // Doubled because a pair is two fits, the second continuing from the state the first leaves;
    // work() checks that this count holds.
    const std::uint64_t draws = 2 * BootstrapFitDraws(ws.NumCases, n, ws.NumTrials, ws.NumEpochs);
    for (int b = 0; b < s.pairs; ++b) {
      jobs.push_back({n, n - first, b, state});
      state = JumpAhead(state, draws);
    }
  }
  return jobs;
}

// What the segment study compares with: the current labels.
struct Reference {
  // Indexed by case minus one, taken from one column of ClassLabels.
  std::vector<std::int8_t> labels;
  int segments = 0;
};

// Fits the given pairs on all threads; values[job] holds one value (global)
// or one per segment. Waits on the calling thread, showing the progress
// and taking a request to stop between fits.
class PairRunner {
 public:
  // jobs is held by reference, so the caller's vector must outlive run(); the settings are copied.
  // values_ gets one slot per job.
  PairRunner(Context& ctx, const std::vector<PairJob>& jobs, const StabilitySettings& s, const Reference* ref)
      : ctx_(ctx), jobs_(jobs), settings_(s), ref_(ref), values_(jobs.size()) {}

  std::vector<std::vector<double>> run() {
    // With no jobs (a task given none), one worker still starts and ends at once.
    const int threads = std::max(1, std::min(EngineThreads(), static_cast<int>(jobs_.size())));
    std::vector<std::thread> workers;
    const auto startTime = std::chrono::steady_clock::now();
    try {
      for (int w = 0; w < threads; ++w) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ++running_;  // counted first: a worker that ends at once counts itself out
        }
        try {
          workers.emplace_back([this] { work(); });
        } catch (const std::system_error& e) {
          {
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
          }
          // If some threads started, the study runs on those; it fails only when none could start.
          if (!workers.empty()) break;
          throw CommandError(std::string("The stability study could not start its threads: ") + e.what());
        }
      }
      const int totalFits = 2 * static_cast<int>(jobs_.size());
      int shownFits = -1;
      auto lastShown = startTime;
      for (;;) {
        int fits, running;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          // Wakes on each counted fit or ended worker, or after 50 ms, so stop requests and
          // responsiveness are polled even while fits are long.
          done_.wait_for(lock, std::chrono::milliseconds(50));
          fits = fitsDone_;
          running = running_;
        }
        // The shell's stop request is passed to the workers, which look at stop_ only between
        // fits.
        if (ctx_.stopRequested.load()) stop_.store(true);
        const auto now = std::chrono::steady_clock::now();
        // Redraws at most every 250 ms, except for the first showing and the final one once all
        // workers have ended.
        if (fits != shownFits && (shownFits < 0 || now - lastShown > std::chrono::milliseconds(250) || running == 0)) {
          const double elapsed = std::chrono::duration<double>(now - startTime).count();
          // For example, 10 of 100 fits done in 20 s gives 2 s per fit and 180 s left; -1 marks no
          // estimate yet.
          const double left = fits > 0 ? elapsed / fits * (totalFits - fits) : -1.0;
          progress(fits, totalFits, left);
          shownFits = fits;
          lastShown = now;
        }
        ctx_.shell.keepResponsive();
        if (running == 0) break;
      }
    } catch (...) {
      // Workers are stopped and joined before rethrowing, since destroying a joinable std::thread
      // terminates the program.
      stop_.store(true);
      for (std::thread& t : workers) t.join();
      throw;
    }
    for (std::thread& t : workers) t.join();
    // A worker's failure takes precedence over the stop it triggered; only a stop without failure
    // becomes CommandStopped.
    if (failure_) std::rethrow_exception(failure_);
    if (stop_.load()) throw CommandStopped();
    return std::move(values_);
  }

 private:
  void progress(int fits, int total, double left) {
    std::string text = "Stability: " + std::to_string(fits) + " of " + std::to_string(total) + " fits done";
    // The time left is shown only once known and while fits remain, rounded up to whole seconds.
    if (left >= 0 && fits < total)
      text += ", about " + std::to_string(static_cast<long long>(std::ceil(left))) + " s left";
    ctx_.shell.setStatus(text + "...");
    ctx_.shell.showProgress(fits, total, left, {});
  }

  void work() {
    const EngineSerialScope serial;  // the other cores fit other pairs
    try {
      // Each worker has its own fitter, label buffers and table; values_[j] is written only by the
      // worker that took job j, and it is read only after every join.
      BootstrapFitter fitter(ctx_.ws);
      const auto n = static_cast<std::size_t>(ctx_.ws.NumCases);
      std::vector<std::int8_t> a(n), b(n);
      auto table = std::make_unique<PartitionTable>();
      for (;;) {
        if (stop_.load()) break;
        // fetch_add hands each job index to exactly one worker.
        const std::size_t j = next_.fetch_add(1);
        if (j >= jobs_.size()) break;
        const PairJob& job = jobs_[j];
        // fit returns the generator's state after the fit, which is where the second fit of the
        // pair starts.
        const std::uint32_t mid = fitter.fit(job.prototypes, job.start, settings_.refine, a.data());
        countFit();
        // A stop between the two fits leaves this pair unfinished; run() then throws, so partial
        // values are never used.
        if (stop_.load()) break;
        const std::uint32_t end = fitter.fit(job.prototypes, mid, settings_.refine, b.data());
        const std::uint64_t draws =
            BootstrapFitDraws(ctx_.ws.NumCases, job.prototypes, ctx_.ws.NumTrials, ctx_.ws.NumEpochs);
        // The plan assumes each fit draws exactly BootstrapFitDraws numbers; any other count would
        // make start states overlap and results depend on timing.
        if (end != JumpAhead(job.start, 2 * draws))
          throw std::logic_error("a fit of the stability study drew other numbers than planned");
        std::vector<double>& out = values_[j];
        if (!ref_) {
          table->fill(a.data(), b.data(), static_cast<int>(n));
          out.push_back(AdjustedRandIndex(*table));
        } else {
          // Each reference segment gets its best Jaccard against fit a, then the mean with its
          // best against fit b; 0.8 and 0.6 give 0.7.
          out.assign(static_cast<std::size_t>(ref_->segments), 0.0);
          table->fill(ref_->labels.data(), a.data(), static_cast<int>(n));
          for (int m = 1; m <= ref_->segments; ++m) out[static_cast<std::size_t>(m - 1)] = BestJaccard(*table, m);
          table->fill(ref_->labels.data(), b.data(), static_cast<int>(n));
          for (int m = 1; m <= ref_->segments; ++m) {
            double& v = out[static_cast<std::size_t>(m - 1)];
            v = (v + BestJaccard(*table, m)) / 2;
          }
        }
        countFit();
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      // Only the first exception is kept; later ones from other workers are dropped, and stop_
      // halts the rest.
      if (!failure_) failure_ = std::current_exception();
      stop_.store(true);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Counting out under the lock and then notifying lets the waiting loop see the end without
      // its 50 ms timeout.
      --running_;
    }
    done_.notify_all();
  }

  void countFit() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++fitsDone_;
    }
    done_.notify_all();
  }

  Context& ctx_;
  const std::vector<PairJob>& jobs_;
  const StabilitySettings settings_;
  const Reference* ref_;
  std::vector<std::vector<double>> values_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  int fitsDone_ = 0;
  int running_ = 0;  // workers not yet ended
  std::exception_ptr failure_;
};

// ---- Checks ---------------------------------------------------------------------

void checkSettings(const Workspace& ws, const StabilitySettings& s) {
  // Checks run in order: data, parameters, schedule, pairs, segment range, refining, then
  // trainable distances.
  requireData(ws);
  if (!ws.ParamsEntered || ws.NumEpochs < 1)
    throw CommandError("The training parameters are not set: use Parameterize first.");
  requireLearningSchedule(ws);
  if (s.pairs < 1 || s.pairs > MaxStabilityPairs) throw CommandError("The number of pairs must be from 1 to 1000.");
  if (s.kind == StabilityKind::Global && (s.lower < 2 || s.upper > MaxPrototypes || s.lower > s.upper))
    throw CommandError("The numbers of segments must run from 2 to 30, the lower not above the upper.");
  if (s.refine && ws.DistanceKind == DistTanimoto)
    throw CommandError(std::string("Refining moves the prototypes to the means of their classes,") + LineBreak +
                       "which fits the squared Euclidean distance only:" + LineBreak +
                       "choose Euclidean in Parameterize, or leave refining off.");
  requireTrainableDistances(ws, 0);
}

Reference currentSolution(const Context& ctx) {
  const Workspace& ws = ctx.ws;
  const int n = ws.NumPrototypes;
  refuseLabelsOfEarlierData(ctx, "segments");
  // Segments count as current only when labels were made here for exactly the current prototypes,
  // numbering 2..MaxPrototypes.
  if (!ctx.names.labelledHere || ws.LabelsPrototypes != n || n < 2 || n > MaxPrototypes)
    throw CommandError(std::string("No segments are current:") + LineBreak +
                       "train two or more prototypes, recall or refine first.");
  // Out-of-range replication counts fall back to the nearest valid label column.
  const int column = std::clamp(ws.LabelsReplications, 1, MaxReplications);
  Reference ref;
  ref.segments = n;
  ref.labels.resize(static_cast<std::size_t>(ws.NumCases));
  for (int c = 1; c <= ws.NumCases; ++c) ref.labels[static_cast<std::size_t>(c - 1)] = ws.ClassLabels(c, column);
  return ref;
}

StabilityResult emptyResult(const StabilitySettings& s, int prototypes) {
  StabilityResult r;
  r.settings = s;
  if (s.kind == StabilityKind::Global) {
    for (int n = s.lower; n <= s.upper; ++n) r.columns.push_back(std::to_string(n));
  } else {
    // A segment study's lower and upper are set to its number of segments, which the titles read
    // from lower.
    r.settings.lower = r.settings.upper = prototypes;
    for (int m = 1; m <= prototypes; ++m) r.columns.push_back(std::to_string(m));
  }
  // Every column gets one zero slot per pair, to be filled by pair number.
  r.values.assign(r.columns.size(), std::vector<double>(static_cast<std::size_t>(s.pairs), 0.0));
  return r;
}

// Shows a finished study: its lines, its chart, and keeps it for saving.
void report(Context& ctx, StabilityResult r) {
  Shell& sh = ctx.shell;
  for (const std::string& line : stabilityLines(r)) sh.appendLine(line);
  sh.selectLastLine();
  sh.repaintList();
  sh.showStabilityChart(stabilityChart(r));
  // The lines and chart are built before the result is moved into the shared pointer kept for
  // saving.
  ctx.stability = std::make_shared<const StabilityResult>(std::move(r));
  sh.enableMenu(MenuItem::Stabilityvalues1, true);
}

// ---- The menu commands' dialog ------------------------------------------------------

void runDialog(Context& ctx, StabilityKind kind) {
  StabilityDialog d = stabilityDialogFor(ctx.ws, kind);
  if (kind == StabilityKind::Segments) currentSolution(ctx);  // refuse before asking
  if (!ctx.shell.showStabilityDialog(d)) return;
  runStability(ctx, readStabilityDialog(d));
}

}  // namespace

// Quartiles by linear interpolation at h = (n - 1) p of the sorted copy. For {1, 2, 3, 4}: Q1 at h
// = 0.75 is 1.75, the median at 1.5 is 2.5, Q3 at 2.25 is 3.25. An empty vector gives a default
// FiveNumbers.
FiveNumbers fiveNumbers(std::vector<double> v) {
  FiveNumbers f;
  if (v.empty()) return f;
  std::sort(v.begin(), v.end());
  const auto q = [&v](double p) {
    const double h = static_cast<double>(v.size() - 1) * p;
    const auto lo = static_cast<std::size_t>(std::floor(h));
    // Clamped so p = 1 or a single value does not read past the end.
    const std::size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (h - static_cast<double>(lo)) * (v[hi] - v[lo]);
  };
  f.minimum = v.front();
  f.q1 = q(0.25);
  f.median = q(0.5);
  f.q3 = q(0.75);
  f.maximum = v.back();
  return f;
}

std::vector<std::string> stabilityLines(const StabilityResult& r) {
  const StabilitySettings& s = r.settings;
  std::vector<std::string> lines;
  lines.push_back(" ");
  std::string title = isGlobal(r) ? "   Global stability (bootstrap), adjusted Rand index"
                                  : "   Segment-level stability (bootstrap), Jaccard coefficient, " +
                                        std::to_string(s.lower) + " segments";
  title += ", " + std::to_string(s.pairs) + " pairs";
  if (s.refine) title += ", refined";
  title += weightedByText(s.weightName);
  lines.push_back(title);
  // The first column is padded to 10 like the row labels below it.
  lines.push_back(padLeft(isGlobal(r) ? "N" : "segment", 10) + "    min     Q1 median     Q3    max");
  for (std::size_t c = 0; c < r.columns.size(); ++c) {
    const FiveNumbers f = fiveNumbers(r.values[c]);
    lines.push_back(padLeft(r.columns[c], 10) + valueText(f.minimum) + valueText(f.q1) + valueText(f.median) +
                    valueText(f.q3) + valueText(f.maximum));
  }
  return lines;
}

StabilityChart stabilityChart(const StabilityResult& r) {
  StabilityChart chart;
  if (isGlobal(r)) {
    chart.title = "Global stability (" + std::to_string(r.settings.pairs) + " bootstrap pairs)";
    chart.xLabel = "# of segments (prototypes)";
    chart.yLabel = "adjusted Rand index";
  } else {
    chart.title = "Segment-level stability of " + std::to_string(r.settings.lower) + " segments (" +
                  std::to_string(r.settings.pairs) + " bootstrap pairs)";
    chart.xLabel = "segment";
    chart.yLabel = "Jaccard coefficient";
  }
  chart.title += weightedByText(r.settings.weightName);
  for (std::size_t c = 0; c < r.columns.size(); ++c) {
    const FiveNumbers f = fiveNumbers(r.values[c]);
    chart.boxes.push_back({r.columns[c], f.minimum, f.q1, f.median, f.q3, f.maximum});
  }
  return chart;
}

// Tab-separated with CRLF line ends: a header of column names, then one row per pair. The row
// count is taken from the first column, since emptyResult gives every column the same length.
std::string stabilityValuesText(const StabilityResult& r) {
  std::string t;
  for (std::size_t c = 0; c < r.columns.size(); ++c) {
    if (c > 0) t += '\t';
    t += (isGlobal(r) ? "k=" : "segment ") + r.columns[c];
  }
  t += "\r\n";
  const std::size_t pairs = r.values.empty() ? 0 : r.values[0].size();
  for (std::size_t b = 0; b < pairs; ++b) {
    for (std::size_t c = 0; c < r.values.size(); ++c) {
      if (c > 0) t += '\t';
      t += formatGeneral(r.values[c][b]);
    }
    t += "\r\n";
  }
  return t;
}

StabilityDialog stabilityDialogFor(const Workspace& ws, StabilityKind kind) {
  StabilityDialog d;
  d.kind = kind;
  // Upper is clamped to 2..MaxPrototypes and lower to 2..upper, so the default entries pass
  // readStabilityDialog's range check.
  const int upper = std::clamp(ws.UpperLimit, 2, MaxPrototypes);
  d.lower = std::to_string(std::clamp(ws.LowerLimit, 2, upper));
  d.upper = std::to_string(upper);
  d.pairs = "100";
  d.refineAllowed = ws.DistanceKind != DistTanimoto;
  // Each fit refined until no case changes its segment: a fit stopped early
  // by a short learning schedule would make stable data look unstable.
  d.refine = d.refineAllowed;
  return d;
}

StabilitySettings readStabilityDialog(const StabilityDialog& d) {
  StabilitySettings s;
  s.kind = d.kind;
  // Non-numeric entries are refused with a message naming the field.
  const auto whole = [](const std::string& text, const char* what) {
    const auto v = parseIntegerEntry(text);
    if (!v) throw CommandError("'" + text + "' is not a whole number: enter the " + what + ".");
    return *v;
  };
  if (d.kind == StabilityKind::Global) {
    s.lower = whole(d.lower, "lowest number of segments");
    s.upper = whole(d.upper, "highest number of segments");
    if (s.lower < 2 || s.upper > MaxPrototypes || s.lower > s.upper)
      throw CommandError("The numbers of segments must run from 2 to 30, the lower not above the upper.");
  }
  s.pairs = whole(d.pairs, "number of pairs");
  if (s.pairs < 1 || s.pairs > MaxStabilityPairs) throw CommandError("The number of pairs must be from 1 to 1000.");
  // Refining requires the box to be ticked and the distance to allow it.
  s.refine = d.refine && d.refineAllowed;
  return s;
}

void runStability(Context& ctx, const StabilitySettings& settings, const StabilitySplit& split) {
  Workspace& ws = ctx.ws;
  Shell& sh = ctx.shell;
  // Cleared before the checks, so a stop requested earlier does not end this run.
  ctx.stopRequested.store(false);
  checkSettings(ws, settings);
  if (split.tasks < 1 || split.task < 1 || split.task > split.tasks)
    throw CommandError("The task must be from 1 to the number of tasks.");
  if (split.tasks > 1 && settings.kind != StabilityKind::Global)
    throw CommandError("Only the global stability study can be split into tasks.");
  if (split.tasks > 1 && split.partFile.empty()) throw CommandError("A task of a split study needs a part file.");
  Reference ref;
  // A global study leaves ref empty with zero segments, which emptyResult and planPairs then
  // ignore.
  if (settings.kind == StabilityKind::Segments) ref = currentSolution(ctx);
  StabilityResult result = emptyResult(settings, ref.segments);
  result.settings.weightName = dataWeightName(ctx);
  if (!split.partFile.empty()) {
    // Refused before the fits, not after them: nothing computed is lost.
    if (!split.replacePart && fileExists(split.partFile)) throw FileExistsError(split.partFile);
    checkFileWritable(split.partFile);
  }

  ws.Rng.seedFromClock();
  // s0 both starts the plan and goes into the study id written with a part.
  const std::uint32_t s0 = ws.Rng.state();
  std::vector<PairJob> jobs = planPairs(ws, result.settings, ref.segments, s0);
  if (split.tasks > 1) {
    std::vector<PairJob> mine;
    // Round robin over the serial plan: with 3 tasks, task 2 takes jobs 1, 4, 7 and so on.
    for (std::size_t p = 0; p < jobs.size(); ++p)
      if (static_cast<int>(p % static_cast<std::size_t>(split.tasks)) == split.task - 1) mine.push_back(jobs[p]);
    jobs = std::move(mine);
  }
  sh.setBusyCursor(true);
  std::vector<std::vector<double>> values;
  try {
    values = PairRunner(ctx, jobs, result.settings, settings.kind == StabilityKind::Segments ? &ref : nullptr).run();
  } catch (...) {
    sh.endProgress();
    sh.setBusyCursor(false);
    sh.setStatus("Stability study stopped.");
    throw;
  }
  sh.endProgress();
  sh.setBusyCursor(false);
  if (!split.partFile.empty()) {
    std::vector<StabilityPart::Value> computed;
    for (std::size_t j = 0; j < jobs.size(); ++j)
      computed.push_back({jobs[j].prototypes, jobs[j].pair + 1, values[j].at(0)});
    const std::string text = stabilityPartText(result.settings, stabilityStudyId(ws, result.settings, s0, split.tasks),
                                               split.tasks, split.task, computed);
    if (split.replacePart)
      writeFileReplacing(split.partFile, text);
    else
      writeNewFile(split.partFile, text);
    sh.setStatus("Done.");
    sh.message("Part " + std::to_string(split.task) + " of " + std::to_string(split.tasks) + " written to " +
               split.partFile + ".");
    return;
  }
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    const PairJob& job = jobs[j];
    for (std::size_t k = 0; k < values[j].size(); ++k)
      result.values[static_cast<std::size_t>(job.column) + k][static_cast<std::size_t>(job.pair)] = values[j][k];
  }
  report(ctx, std::move(result));
  sh.beep();
  sh.setStatus("Done.");
}

void mergeStabilityParts(Context& ctx, const std::vector<std::string>& files) {
  if (files.empty()) throw CommandError("Name the part files to merge.");
  std::vector<StabilityPart> parts;
  for (const std::string& f : files) parts.push_back(readStabilityPart(f));
  const StabilityPart& first = parts.front();
  std::map<int, std::string> byTask;
  for (const StabilityPart& p : parts) {
    // Every part carries the study's settings; they must agree, or the
    // merged title and box plots would describe some parts only.
    const StabilitySettings &a = first.settings, &b = p.settings;
    // Each setting is compared as text, so the message can quote both parts' values.
    for (const auto& [name, mine, theirs] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"lower", std::to_string(b.lower), std::to_string(a.lower)},
             {"upper", std::to_string(b.upper), std::to_string(a.upper)},
             {"pairs", std::to_string(b.pairs), std::to_string(a.pairs)},
             {"refine", b.refine ? "yes" : "no", a.refine ? "yes" : "no"},
             {"weight", b.weightName.empty() ? "none" : b.weightName, a.weightName.empty() ? "none" : a.weightName}})
      if (mine != theirs)
        throw CommandError(p.file + " has '" + name + " " + mine + "' where " + first.file + " has '" + name + " " +
                           theirs + "': the parts of one study have the same settings.");
    if (p.study != first.study || p.tasks != first.tasks)
      throw CommandError(p.file + " belongs to another study than " + first.file +
                         " (other data, parameters, seed or number of tasks).");
    // A task number seen twice is refused, naming both files.
    const auto [it, fresh] = byTask.emplace(p.task, p.file);
    if (!fresh)
      throw CommandError("Part " + std::to_string(p.task) + " of " + std::to_string(p.tasks) +
                         " is given twice: " + it->second + " and " + p.file + ".");
  }
  for (int t = 1; t <= first.tasks; ++t)
    if (!byTask.count(t))
      throw CommandError("Part " + std::to_string(t) + " of " + std::to_string(first.tasks) + " is missing.");
  StabilitySettings s = first.settings;
  // Parts only come from global studies, so the merged result is global whatever kind was read.
  s.kind = StabilityKind::Global;
  StabilityResult result = emptyResult(s, 0);
  // Marks every pair of each column, so each cell is filled exactly once across all parts.
  std::vector<std::vector<char>> seen(result.columns.size(), std::vector<char>(static_cast<std::size_t>(s.pairs), 0));
  for (const StabilityPart& p : parts)
    for (const StabilityPart::Value& v : p.values) {
      // Values are placed at column prototypes - lower and pair - 1, so anything outside the
      // study's range is refused first.
      if (v.prototypes < s.lower || v.prototypes > s.upper || v.pair < 1 || v.pair > s.pairs)
        throw CommandError(p.file + " holds a value outside its study.");
      char& mark = seen[static_cast<std::size_t>(v.prototypes - s.lower)][static_cast<std::size_t>(v.pair - 1)];
      if (mark) throw CommandError(p.file + " repeats a pair of another part.");
      mark = 1;
      result.values[static_cast<std::size_t>(v.prototypes - s.lower)][static_cast<std::size_t>(v.pair - 1)] = v.value;
    }
  // All parts being present does not guarantee all values, so every cell is checked.
  for (const auto& column : seen)
    if (std::find(column.begin(), column.end(), 0) != column.end())
      throw CommandError("The parts do not hold every pair of the study: a part file is incomplete.");
  report(ctx, std::move(result));
  ctx.shell.setStatus("Done.");
}

void globalStabilityClick(Context& ctx) { runDialog(ctx, StabilityKind::Global); }
void segmentStabilityClick(Context& ctx) { runDialog(ctx, StabilityKind::Segments); }

void saveStabilityValuesClick(Context& ctx) {
  if (!ctx.stability) throw CommandError("No stability study has been run yet.");
  const auto choice = chooseSaveFile(ctx.shell, ctx.stabilityDialog, "txt", "*.txt", 1);
  if (!choice) return;
  ctx.shell.setStatus("Save stability values...");
  if (!writeChosenFile(ctx.shell, ctx.stabilityDialog, *choice, stabilityValuesText(*ctx.stability))) return;
  ctx.shell.message("Stability values written.");
  ctx.shell.setStatus("Done.");
}

}  // namespace volmar
