/*
 * Tests the bootstrap stability studies: the fixture plants data, parameterizes it through a
 * scripted dialog, runs a study at a chosen thread count and gathers the printed lines, the values
 * text and the chart's box numbers into one comparable Outcome. The tests check that separated
 * groups peak at their true number of segments, that thread counts and task splits leave the
 * Outcome unchanged, and that merging part files refuses missing, repeated, edited or foreign
 * parts. Every study seeds the workspace generator with a fixed seed just before it runs, so runs
 * of one study can be compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/OpenAndParameterize.h"
#include "commands/ParamDialog.h"
#include "commands/Stability.h"
#include "commands/StabilityParts.h"
#include "commands/Train.h"
#include "core/Parallel.h"
#include "core/Stability.h"
#include "support/PlantedData.h"
#include "support/ScriptedShell.h"
#include "support/TempDir.h"
#include "support/Weights.h"

using namespace volmar;
using volmar::test::ScriptedShell;
using volmar::test::TempDir;

namespace {

// A study's lines, values file and chart: what must not change with the
// threads or the split.
struct Outcome {
  // One string per printed line, in order, header lines included.
  std::vector<std::string> lines;
  std::string values;
  // Five numbers per box (minimum, Q1, median, Q3, maximum), one box per row of the chart.
  std::vector<std::vector<double>> boxes;
  // The defaulted comparison lets a test compare whole outcomes, so any difference in a line, the
  // values text or one box value fails it.
  bool operator==(const Outcome&) const = default;
};

// Each test gets a fresh workspace and a scripted shell that answers dialogs and records lines,
// messages, charts and progress.
class Stability : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedShell shell;
  Context ctx{*ws, shell};

  // Tests switch the engine's thread count, so it is put back to 0, the count the other tests run
  // with, before the next test.
  void TearDown() override { SetEngineThreads(0); }

  // Three groups of 100 cases along the first of ten variables, 8 apart,
  // normally spread with variance 1 in every variable (Box-Muller on a
  // generator of its own); or uniform cases in [0, 1)^10.
  void data(bool groups, int cases = 300) {
    // A generator with its own fixed seed makes the data identical in every test, whatever the
    // workspace generator does.
    RandomGenerator g;
    g.setSeed(99);
    for (int c = 1; c <= cases; ++c)
      for (int v = 1; v <= 10; ++v) {
        double x = g.next();
        if (groups) {
          // The log needs a positive argument, so a draw of 0 is raised to 1e-12.
          const double u = std::max(x, 1e-12), w = g.next();
          // The group offset 8 * (c % 3) is 0, 8 or 16, so cases 1, 2, 3 fall in groups 8, 16 and
          // 0 in turn and each group gets every third case.
          x = std::sqrt(-2 * std::log(u)) * std::cos(6.283185307179586 * w) + (v == 1 ? 8.0 * (c % 3) : 0.0);
        }
        ws->DataMatrix(c, v) = static_cast<float>(x);
      }
    // The counts are set after filling so the matrix holds all cases before the workspace reports
    // them.
    ws->NumCases = cases;
    ws->NumVars = 10;
    mainWindowCreated(ctx);
    // The queued callback answers the parameterize dialog that the next command opens; a refused
    // dialog fails the test there.
    shell.paramDialogs.push_back([](ParamDialog& d) {
      d.edits = {"2", "5", "10", "10", "0.3", "2", "1", "1"};
      d.checkBox1 = false;
      ASSERT_TRUE(d.ok());
    });
    runCommand(ctx, parameterize1Click);
    // Seeds the workspace generator for tests that run a study straight after loading the data.
    ws->Rng.setSeedSource(std::make_unique<FixedSeedSource>(4242));
  }

  Outcome run(const StabilitySettings& s, int threads) {
    // Threads are set before the seed and the run so that only the thread count differs between
    // two runs of one study.
    SetEngineThreads(threads);
    // Clearing the captured lines and charts leaves the Outcome with this run's output alone.
    shell.lines.clear();
    shell.stabilityCharts.clear();
    // The seed is set again on every run, so a second run repeats the first one's random draws
    // instead of going on from where it ended.
    ws->Rng.setSeedSource(std::make_unique<FixedSeedSource>(4242));
    runCommand(ctx, [&](Context& c) { runStability(c, s); });
    return outcome();
  }

  Outcome outcome() {
    // The streamed front() is evaluated only when the expectation fails, that is when a message
    // exists, so it never reads an empty vector.
    EXPECT_TRUE(shell.messages.empty()) << shell.messages.front();
    Outcome o;
    o.lines = shell.lines;
    // Without a stored study the values text stays empty, which still compares equal only to
    // another run that produced none.
    if (ctx.stability) o.values = stabilityValuesText(*ctx.stability);
    // Only the latest chart counts, since a run may add one chart on top of earlier ones.
    if (!shell.stabilityCharts.empty())
      for (const StabilityBox& b : shell.stabilityCharts.back().boxes)
        o.boxes.push_back({b.minimum, b.q1, b.median, b.q3, b.maximum});
    return o;
  }

  // The medians of the lines "   N min Q1 median Q3 max".
  std::vector<double> medians() const {
    std::vector<double> m;
    for (std::size_t k = 3; k < shell.lines.size(); ++k) m.push_back(std::stod(shell.lines[k].substr(24, 7)));
    return m;
  }

  // Builds settings for a global study over segment counts lower to upper with the given number of
  // bootstrap pairs, leaving every other setting at its default.
  static StabilitySettings global(int lower, int upper, int pairs) {
    StabilitySettings s;
    s.lower = lower;
    s.upper = upper;
    s.pairs = pairs;
    return s;
  }
};

}  // namespace

// Studies 2 to 5 segments on the three planted groups and expects a peak at 3 that stands clear of
// 4 and 5.
TEST_F(Stability, ThreeSeparatedGroupsAreStableAtThreeSegmentsOnly) {
  data(true);
  const StabilitySettings s = global(2, 5, 40);
  const Outcome o = run(s, 0);
  // Three heading lines plus one row for each of 2, 3, 4 and 5 segments make 7.
  ASSERT_EQ(o.lines.size(), 7u);
  EXPECT_EQ(o.lines[0], " ");
  EXPECT_EQ(o.lines[1], "   Global stability (bootstrap), adjusted Rand index, 40 pairs");
  EXPECT_EQ(o.lines[2], "         N    min     Q1 median     Q3    max");
  EXPECT_EQ(o.lines[3].substr(0, 10), "         2");
  const auto m = medians();
  ASSERT_EQ(m.size(), 4u);
  // m[1] is the row for 3 segments, since the rows start at 2.
  EXPECT_GT(m[1], 0.95);
  EXPECT_GT(m[1] - m[2], 0.05) << o.lines[5];
  EXPECT_GT(m[1] - m[3], 0.05) << o.lines[6];
  // The values file: a header row, then a row per pair, a column per
  // number of segments.
  int rows = 0;
  // Counts CRLF line ends: 1 header row and 40 pair rows give 41.
  for (std::size_t p = o.values.find("\r\n"); p != std::string::npos; p = o.values.find("\r\n", p + 2)) ++rows;
  EXPECT_EQ(rows, 41);
  EXPECT_EQ(o.values.substr(0, o.values.find("\r\n")), "k=2\tk=3\tk=4\tk=5");
  // The header must end with CRLF and hold no bare LF before it.
  EXPECT_EQ(o.values.substr(0, o.values.find("\r\n")).find('\n'), std::string::npos);
  ASSERT_EQ(shell.stabilityCharts.size(), 1u);
  const StabilityChart& chart = shell.stabilityCharts[0];
  EXPECT_EQ(chart.title, "Global stability (40 bootstrap pairs)");
  EXPECT_EQ(chart.xLabel, "# of segments (prototypes)");
  EXPECT_EQ(chart.yLabel, "adjusted Rand index");
  ASSERT_EQ(chart.boxes.size(), 4u);
  EXPECT_EQ(chart.boxes[1].label, "3");
  EXPECT_EQ(shell.status(), "Done.");
  EXPECT_TRUE(shell.enabled(MenuItem::Stabilityvalues1));
  EXPECT_GT(shell.progressShown, 0);
  // The progress bar may be updated many times but is closed once.
  EXPECT_EQ(shell.progressEnded, 1);
}

// For each planted data set the default study's highest median must lie at the planted number of
// segments, and the study's fitter must do no worse than k-means on the whole data.
TEST_F(Stability, PlantedSegmentsRankFirstInTheDefaultStudyAndItsFitsReachKMeans) {
  const struct {
    const char* name;
    test::Data x;
    int segments;
  } cases[] = {
      {"six Gaussian groups equally far apart", test::equidistantGroups(11, 6, 100, 5), 6},
      {"binary answers of five segments", test::binaryAnswers(12, 5, 600), 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The data vectors are 0-based while DataMatrix is indexed from case 1 and variable 1.
    const int n = static_cast<int>(c.x.size()), vars = static_cast<int>(c.x[0].size());
    for (int i = 1; i <= n; ++i)
      for (int v = 1; v <= vars; ++v)
        ws->DataMatrix(i, v) =
            static_cast<float>(c.x[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(v - 1)]);
    ws->NumCases = n;
    ws->NumVars = vars;
    mainWindowCreated(ctx);
    shell.paramDialogs.push_back([](ParamDialog& d) {
      d.edits = {"2", "8", "10", "10", "0.3", "2", "1", "1"};
      d.checkBox1 = false;
      ASSERT_TRUE(d.ok());
    });
    runCommand(ctx, parameterize1Click);
    // The study as its dialog opens (fits refined), with fewer pairs.
    StabilityDialog d = stabilityDialogFor(*ws, StabilityKind::Global);
    // The dialog opens with refinement on, so the study here uses refined fits.
    ASSERT_TRUE(d.refine);
    d.pairs = "20";
    // The dialog's texts are turned into settings exactly as the command would read them.
    run(readStabilityDialog(d), 0);
    const auto m = medians();
    // The dialog's range here gives seven rows, for 2 to 8 segments.
    ASSERT_EQ(m.size(), 7u);
    // The index of the highest median plus 2 is its number of segments, since the rows start at 2.
    EXPECT_EQ(std::max_element(m.begin(), m.end()) - m.begin() + 2, c.segments) << testing::PrintToString(m);

    // Each refined fit of the study's fitter, on the whole data, against
    // k-means with ten restarts: the median ratio of the sums is 1.
    BootstrapFitter fitter(*ws);
    std::vector<double> ratios;
    for (int k : {c.segments - 1, c.segments, c.segments + 1}) {
      // The reference is a sum from Lloyd's algorithm with restarts on the same data and k.
      const double kmeans = test::lloydWithRestarts(c.x, k, 5);
      for (std::uint32_t state = 1; state <= 5; ++state) {
        // The fitter writes one label per case as an 8-bit integer, which are then widened to ints
        // for the sum.
        std::vector<std::int8_t> labels(static_cast<std::size_t>(n));
        fitter.fit(k, state, true, labels.data(), false);
        const std::vector<int> classes(labels.begin(), labels.end());
        ratios.push_back(test::sumToClassMeans(c.x, classes, k) / kmeans);
      }
    }
    // Three values of k times five states give 15 ratios, so ratios[7] is their median.
    std::sort(ratios.begin(), ratios.end());
    EXPECT_LE(ratios[ratios.size() / 2], 1.0 + 1e-6);
  }
}

// Uniform cases have no group structure, so no number of segments from 2 to 6 should reach a
// median of 0.8.
TEST_F(Stability, UniformDataHaveNoStableNumberOfSegments) {
  data(false);
  run(global(2, 6, 30), 0);
  for (double m : medians()) EXPECT_LE(m, 0.8);
}

// The same study run on 1, 2 and 7 threads must give identical outcomes, with and without neighbor
// updating and refinement.
TEST_F(Stability, ThreadsDoNotChangeLinesValuesOrChart) {
  data(true, 150);
  for (bool neighbors : {false, true}) {
    ws->NeighborUpdate = neighbors;
    StabilitySettings s = global(2, 4, 9);
    s.refine = neighbors;
    const Outcome one = run(s, 1);
    // Three heading lines plus rows for 2, 3 and 4 segments make 6.
    ASSERT_EQ(one.lines.size(), 6u);
    EXPECT_EQ(run(s, 2), one);
    EXPECT_EQ(run(s, 7), one);
  }
}

// A study split into 1, 3 or 5 tasks and merged must equal the single run, and the merge must name
// what is wrong with a bad set of parts.
TEST_F(Stability, TasksMergedGiveTheSingleRunAndMergeRefusesWrongParts) {
  data(true, 150);
  const StabilitySettings s = global(2, 4, 7);
  const Outcome single = run(s, 2);
  TempDir dir;
  // Each task is run with the same seed and writes its part file; the returned names are in task
  // order.
  const auto split = [&](int tasks, const std::string& prefix, std::uint32_t seed) {
    std::vector<std::string> files;
    for (int t = 1; t <= tasks; ++t) {
      ws->Rng.setSeedSource(std::make_unique<FixedSeedSource>(seed));
      StabilitySplit part{tasks, t, dir.file(prefix + std::to_string(t) + ".part"), false};
      runCommand(ctx, [&](Context& c) { runStability(c, s, part); });
      EXPECT_EQ(shell.messages.back(),
                "Part " + std::to_string(t) + " of " + std::to_string(tasks) + " written to " + part.partFile + ".");
      files.push_back(part.partFile);
    }
    // The per-part confirmation messages are cleared so a later check of the merge sees only its
    // own messages.
    shell.messages.clear();
    return files;
  };
  for (int tasks : {1, 3, 5}) {
    std::vector<std::string> files = split(tasks, "t" + std::to_string(tasks) + "-", 4242);
    std::reverse(files.begin(), files.end());  // any order
    shell.lines.clear();
    shell.stabilityCharts.clear();
    // Dropping the stored study makes the compared values come from the merge and not from the
    // single run.
    ctx.stability.reset();
    runCommand(ctx, [&](Context& c) { mergeStabilityParts(c, files); });
    // The merge must reproduce the two-thread single run exactly, lines, values and chart alike.
    EXPECT_EQ(outcome(), single) << tasks << " tasks";
  }
  const std::vector<std::string> three = split(3, "m-", 4242);
  // Runs a merge and returns its last message, or an empty string when it gave none.
  const auto refused = [&](const std::vector<std::string>& files) {
    shell.messages.clear();
    runCommand(ctx, [&](Context& c) { mergeStabilityParts(c, files); });
    return shell.messages.empty() ? std::string() : shell.messages.back();
  };
  // Task 2 of the three is left out.
  EXPECT_EQ(refused({three[0], three[2]}), "Part 2 of 3 is missing.");
  // Task 2 given twice is named with both of its file names, here the same file.
  EXPECT_EQ(refused({three[0], three[1], three[1], three[2]}),
            "Part 2 of 3 is given twice: " + three[1] + " and " + three[1] + ".");
  // Another seed is another study.
  const std::vector<std::string> other = split(3, "o-", 1);
  // The parts written with seed 1 count as another study even though the data, settings and number
  // of tasks are the same.
  EXPECT_EQ(refused({three[0], other[1], three[2]}), other[1] + " belongs to another study than " + three[0] +
                                                         " (other data, parameters, seed or number of tasks).");
  // A part cut off is no part.
  const std::string text = test::readFile(three[1]);
  const std::string cut = dir.write("cut.part", text.substr(0, text.size() / 2));
  // Only the start of the message is fixed, so the test checks that it begins at position 0.
  EXPECT_EQ(refused({three[0], cut, three[2]}).find(cut + " is not a complete stability part file"), 0u);
}

// The segment-level study is refused until a trained solution exists, and after training it
// reports one row per segment with a Jaccard median above 0.95.
TEST_F(Stability, SegmentsOfTheCurrentSolutionAfterTraining) {
  data(true, 150);
  runCommand(ctx, segmentStabilityClick);
  EXPECT_EQ(shell.messages.back(), std::string("No segments are current:") + LineBreak +
                                       "train two or more prototypes, recall or refine first.");
  // Without a current solution the segment study's menu item stays disabled.
  EXPECT_FALSE(shell.enabled(MenuItem::Segmentsbootstrap1));
  shell.paramDialogs.push_back([](ParamDialog& d) {
    d.edits = {"3", "3", "10", "10", "0.3", "2", "1", "1"};
    ASSERT_TRUE(d.ok());
  });
  runCommand(ctx, parameterize1Click);
  // Ten OK answers cover the questions the training command may ask.
  shell.answers.assign(10, Answer::Ok);
  runCommand(ctx, run1Click);
  EXPECT_TRUE(shell.enabled(MenuItem::Segmentsbootstrap1));
  shell.messages.clear();
  shell.lines.clear();
  StabilityDialog shown;
  shell.stabilityDialogs.push_back([&](StabilityDialog& d) {
    // Keeps a copy of the dialog as opened to check its default pairs.
    shown = d;
    d.pairs = "12";
    return true;
  });
  runCommand(ctx, segmentStabilityClick);
  ASSERT_TRUE(shell.messages.empty()) << shell.messages[0];
  EXPECT_EQ(shown.pairs, "100");
  // Three heading lines plus one row for each of the 3 segments make 6.
  ASSERT_EQ(shell.lines.size(), 6u);
  EXPECT_EQ(shell.lines[1],
            "   Segment-level stability (bootstrap), Jaccard coefficient, 3 segments, 12 pairs, refined");
  EXPECT_EQ(shell.lines[2], "   segment    min     Q1 median     Q3    max");
  for (double m : medians()) EXPECT_GT(m, 0.95);
  EXPECT_EQ(shell.stabilityCharts.back().xLabel, "segment");
  const std::string values = stabilityValuesText(*ctx.stability);
  EXPECT_EQ(values.substr(0, values.find("\r\n")), "segment 1\tsegment 2\tsegment 3");
}

// Checks the dialog defaults, each refused entry with its message, that Cancel runs nothing, and
// that a stop during the fits leaves no result.
TEST_F(Stability, DialogTextsAreCheckedAndAStopEndsTheStudyBetweenFits) {
  data(true, 150);
  StabilityDialog d = stabilityDialogFor(*ws, StabilityKind::Global);
  EXPECT_EQ(d.lower, "2");
  EXPECT_EQ(d.upper, "5");
  EXPECT_EQ(d.pairs, "100");
  // Each tuple holds the three dialog texts and the only message expected for them.
  for (const auto& [lower, upper, pairs, why] :
       std::vector<std::tuple<const char*, const char*, const char*, std::string>>{
           {"1", "5", "10", "The numbers of segments must run from 2 to 30, the lower not above the upper."},
           {"4", "3", "10", "The numbers of segments must run from 2 to 30, the lower not above the upper."},
           {"2", "31", "10", "The numbers of segments must run from 2 to 30, the lower not above the upper."},
           {"2", "3", "0", "The number of pairs must be from 1 to 1000."},
           {"2", "3", "1001", "The number of pairs must be from 1 to 1000."},
           {"x", "3", "10", "'x' is not a whole number: enter the lowest number of segments."}}) {
    shell.messages.clear();
    // The bindings are copied into init-captures because the queued callback runs after this
    // iteration and a lambda cannot capture structured bindings directly before C++20.
    shell.stabilityDialogs.push_back([lower = lower, upper = upper, pairs = pairs](StabilityDialog& e) {
      e.lower = lower;
      e.upper = upper;
      e.pairs = pairs;
      return true;
    });
    runCommand(ctx, globalStabilityClick);
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0], why);
  }
  // Cancel runs nothing.
  shell.messages.clear();
  shell.stabilityDialogs.push_back([](StabilityDialog&) { return false; });
  runCommand(ctx, globalStabilityClick);
  EXPECT_TRUE(shell.lines.empty());
  // A stop asked for while the fits run.
  shell.onProgress = [&](int, int) { ctx.stopRequested.store(true); };
  shell.stabilityDialogs.push_back([](StabilityDialog&) { return true; });
  runCommand(ctx, globalStabilityClick);
  EXPECT_TRUE(shell.messages.empty());
  EXPECT_TRUE(shell.lines.empty());
  EXPECT_EQ(shell.status(), "Stability study stopped.");
  EXPECT_FALSE(shell.busy);
  // A stopped study stores no result.
  EXPECT_FALSE(ctx.stability);
}

// A part that was edited, cut, filled or forged is refused by the merge
// with the file (and line) named; nothing of it reaches the results.
TEST_F(Stability, MergeRefusesPartsChangedAfterTheirTaskOrHoldingImpossibleValues) {
  // Writes three parts of one study, then replaces the middle one with edited, cut, padded or
  // forged texts and checks each merge is refused with a precise message.
  data(true, 150);
  const StabilitySettings s = global(2, 4, 7);
  TempDir dir;
  std::vector<std::string> three;
  for (int t = 1; t <= 3; ++t) {
    ws->Rng.setSeedSource(std::make_unique<FixedSeedSource>(4242));
    StabilitySplit part{3, t, dir.file("m-" + std::to_string(t) + ".part"), false};
    runCommand(ctx, [&](Context& c) { runStability(c, s, part); });
    three.push_back(part.partFile);
  }
  const std::string genuine = test::readFile(three[1]);
  const StabilityPart p = readStabilityPart(three[1]);
  // Three tasks share 7 pairs times 3 segment counts, 21 fits, so each part holds 7 values.
  ASSERT_EQ(p.values.size(), 7u);  // pairs 2, 5, 8, ... of the 21 in serial order
  // The end line is "end sha256 ", 64 hex digits and CRLF, 11 + 64 + 2 = 77 characters from the
  // end.
  EXPECT_EQ(genuine.substr(genuine.size() - 77, 11), "end sha256 ");
  // The lines of the genuine part with one edit.
  const auto edited = [&](const std::string& from, const std::string& to) {
    std::string t = genuine;
    const std::size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // A missing pattern has already failed the expectation, and the text is then returned
    // unchanged.
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  // Each step searches from one past the last match, so the k-th "value " line is reached from the
  // first.
  const auto valueLine = [&](std::size_t k) {  // the k-th value line, 0-based, without its line end
    std::size_t at = genuine.find("value ");
    for (std::size_t j = 0; j < k; ++j) at = genuine.find("value ", at + 1);
    return genuine.substr(at, genuine.find("\r\n", at) - at);
  };
  const auto withValue = [&](const std::string& v) {
    const std::string l = valueLine(0);
    // Replaces the last field of the first value line, which holds the value, keeping the rest of
    // the line.
    return edited(l, l.substr(0, l.rfind(' ') + 1) + v);
  };
  // A part written with a valid digest around the given values or settings:
  // what only a forger or a fault in the writer could make.
  const auto forged = [&](std::vector<StabilityPart::Value> values, bool refine = false) {
    StabilitySettings t = p.settings;
    t.refine = refine;
    // The study identity p.study comes from the genuine part, so only the values or the refine
    // flag differ.
    return stabilityPartText(t, p.study, 3, 2, values);
  };
  const auto valuesWith = [&](std::size_t k, double v) {
    std::vector<StabilityPart::Value> values = p.values;
    values[k].value = v;
    return values;
  };
  // Every value line whose segment count is 3 gets its value replaced, while the digest stays that
  // of the genuine text.
  std::string everyThree = genuine;  // every value of 3 segments set to 0.999
  for (std::size_t k = 0; k < p.values.size(); ++k)
    if (p.values[k].prototypes == 3) {
      const std::string l = valueLine(k);
      everyThree.replace(everyThree.find(l), l.size(), l.substr(0, l.rfind(' ') + 1) + "0.999");
    }
  std::vector<StabilityPart::Value> repeated = p.values;
  // A copy of the second value is inserted at position 3, so the same pair of the same segment
  // count appears twice.
  repeated.insert(repeated.begin() + 3, p.values[1]);
  std::vector<StabilityPart::Value> otherTask = p.values;
  // The third value's pair number is moved by one, to a pair outside this task's share.
  otherTask[2].pair = otherTask[2].pair == 1 ? 2 : otherTask[2].pair - 1;
  const std::string f = dir.file("case.part");
  const std::string changed = f +
                              " was changed after it was written (its lines do not match the digest on its end "
                              "line): run its task again.";
  // The oversized case adds 3 MiB of newlines, 3 << 20 = 3145728 bytes, above the 2097152-byte
  // limit, and its message gives the total size.
  for (const auto& [what, text, message] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"a value changed to 0.123", withValue("0.123"), changed},
           {"a value changed to 1.5", withValue("1.5"), changed},
           {"a value changed to -3", withValue("-3"), changed},
           {"a value changed to nan", withValue("nan"), changed},
           {"every value of 3 segments set to 0.999", everyThree, changed},
           {"refine no made yes", edited("refine no", "refine yes"), changed},
           {"a line given twice", edited(valueLine(1), valueLine(1) + "\r\n" + valueLine(1)), changed},
           {"the genuine part (the control)", genuine, ""},
           {"an earlier version's part", genuine.substr(0, genuine.rfind("end ")) + "end\r\n",
            f + " was written by an earlier version of Volmar, whose parts carry no digest to show them unchanged: "
                "run its task again with this version."},
           {"cut off", genuine.substr(0, genuine.size() / 2),
            f + " is not a complete stability part file: it has no end line (it may have been cut off)."},
           {"a line after the end", genuine + "value 2 1 0.5\r\n",
            f + ", line 17: something follows the end line; a part ends with it."},
           {"3 MB of blank lines", genuine + std::string(3u << 20, '\n'),
            f + " is not a stability part file: it holds " + std::to_string(genuine.size() + (3u << 20)) +
                " bytes, and a part holds at most 2097152."},
           {"nan with a valid digest", forged(valuesWith(0, std::nan(""))),
            f + ", line 9: the value 'nan' is not a finite number."},
           {"inf with a valid digest", forged(valuesWith(2, HUGE_VAL)),
            f + ", line 11: the value 'inf' is not a finite number."},
           {"1.5 with a valid digest", forged(valuesWith(3, 1.5)),
            f + ", line 12: the value 1.5 lies outside [-1, 1], where every adjusted Rand index lies."},
           {"-3 with a valid digest", forged(valuesWith(6, -3)),
            f + ", line 15: the value -3 lies outside [-1, 1], where every adjusted Rand index lies."},
           {"a pair repeated with a valid digest", forged(repeated),
            f + ", line 12: pair " + std::to_string(p.values[1].pair) + " of " +
                std::to_string(p.values[1].prototypes) + " segments is repeated (first on line 10)."},
           {"another task's pair with a valid digest", forged(otherTask),
            f + ", line 11: the pair belongs to another task."},
           {"refine yes with a valid digest", forged(p.values, true),
            f + " has 'refine yes' where " + three[0] +
                " has 'refine no': the parts of one study have the same settings."}}) {
    // The case's text is written over the one file merged as the middle part, so each case
    // replaces the last.
    dir.write("case.part", text);
    shell.messages.clear();
    shell.lines.clear();
    ctx.stability.reset();
    runCommand(ctx, [&](Context& c) { mergeStabilityParts(c, {three[0], f, three[2]}); });
    // The genuine text must merge, which shows that the other cases fail because of their change
    // alone.
    if (text == genuine) {  // the control: the genuine part merges
      EXPECT_TRUE(shell.messages.empty()) << what << ": " << shell.messages.front();
      EXPECT_TRUE(ctx.stability) << what;
      continue;
    }
    ASSERT_EQ(shell.messages.size(), 1u) << what;
    EXPECT_EQ(shell.messages[0], message) << what;
    EXPECT_TRUE(shell.lines.empty()) << what;
    // A refused merge must neither print lines nor store a study.
    EXPECT_FALSE(ctx.stability) << what;
  }
}

// A part file that exists is refused before any pair is fitted.
TEST_F(Stability, AnExistingPartFileIsRefusedBeforeTheFits) {
  data(true, 150);
  TempDir dir;
  const std::string part = dir.write("kept.part", "not mine\n");
  // The split is task 1 of 3 writing to the existing file.
  runCommand(ctx, [&](Context& c) { runStability(c, global(2, 4, 7), {3, 1, part, false}); });
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_EQ(shell.messages[0], part + " exists and was not replaced");
  // No progress shown means the refusal came before any fit started.
  EXPECT_EQ(shell.progressShown, 0);
  EXPECT_EQ(test::readFile(part), "not mine\n");
}

// A study of weighted data says so in its lines and chart and in its part
// files (a `weight` line), whose study identity takes in the weights: parts
// of a weighted and an unweighted study of the same data, seed and settings
// do not merge, and the merge names what differs. Parts of one weighted
// study merge into it.
TEST_F(Stability, WeightedStudiesNameTheirWeightAndDoNotMergeWithUnweightedOnes) {
  // Parts of the study are written before and after weights are given, with the same seed and
  // settings, to compare both kinds.
  data(true, 60);
  const StabilitySettings s = global(2, 3, 4);
  TempDir dir;
  // Writes both tasks of a two-task split under the given prefix, each with the same seed.
  const auto split = [&](const std::string& prefix) {
    std::vector<std::string> files;
    for (int t = 1; t <= 2; ++t) {
      ws->Rng.setSeedSource(std::make_unique<FixedSeedSource>(4242));
      StabilitySplit part{2, t, dir.file(prefix + std::to_string(t) + ".part"), false};
      runCommand(ctx, [&](Context& c) { runStability(c, s, part); });
      files.push_back(part.partFile);
    }
    shell.messages.clear();
    return files;
  };
  const std::vector<std::string> plain = split("u-");
  std::vector<double> weights;
  // Weights run 2, 3, 1, 2, 3, 1, ... over the 60 cases.
  for (int c = 1; c <= 60; ++c) weights.push_back(1.0 + (c % 3));
  test::giveWeights(ctx, weights, "wt");
  const std::vector<std::string> weighted = split("w-");
  const std::string text = test::readFile(weighted[0]);
  // The weight line comes straight after the refine line and before the first value line.
  EXPECT_NE(text.find("\r\nrefine no\r\nweight wt\r\nvalue "), std::string::npos) << text;
  EXPECT_EQ(test::readFile(plain[0]).find("weight"), std::string::npos);
  shell.lines.clear();
  runCommand(ctx, [&](Context& c) { mergeStabilityParts(c, weighted); });
  ASSERT_TRUE(shell.messages.empty()) << shell.messages.front();
  ASSERT_GE(shell.lines.size(), 2u);
  EXPECT_EQ(shell.lines[1], "   Global stability (bootstrap), adjusted Rand index, 4 pairs, weighted by 'wt'");
  EXPECT_EQ(shell.stabilityCharts.back().title, "Global stability (4 bootstrap pairs), weighted by 'wt'");
  // The unweighted first part and the weighted second part disagree on the weight line, which the
  // merge names.
  runCommand(ctx, [&](Context& c) { mergeStabilityParts(c, {plain[0], weighted[1]}); });
  ASSERT_FALSE(shell.messages.empty());
  EXPECT_EQ(shell.messages.back(), weighted[1] + " has 'weight wt' where " + plain[0] +
                                       " has 'weight none': the parts of one study have the same settings.");
  // Another weight variable of the same name but other values is another study.
  std::vector<double> others(weights.rbegin(), weights.rend());
  // The reversed weights keep the name "wt" but change the values, so the parts below form another
  // study.
  test::giveWeights(ctx, others, "wt");
  const std::vector<std::string> other = split("x-");
  shell.messages.clear();
  runCommand(ctx, [&](Context& c) { mergeStabilityParts(c, {weighted[0], other[1]}); });
  ASSERT_FALSE(shell.messages.empty());
  // Only the start of the message is fixed, so the test checks that it begins at position 0.
  EXPECT_EQ(shell.messages.back().find(other[1] + " belongs to another study than "), 0u) << shell.messages.back();
}
