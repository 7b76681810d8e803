/*
 * Runs volmar-batch's stability command on the iris data with 2 to 4 prototypes. A global study
 * prints a report and can write a values table and a chart as PNG, SVG or PDF; the same study
 * split into tasks writes part files, and stability merge combines them into the report and files
 * of the single run. Existing result files are refused before any study runs unless replace=yes is
 * given, lines that cannot run exit 2 with the reason, and the command fails with status 1 while
 * its menu item is disabled.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "BatchProcess.h"
#include "support/TempDir.h"

using namespace volmar::test;

namespace {

// The iris data with the parameters of a quick study.
std::string study() {
  // The quotes keep the iris path as one word, and 2 to 4 prototypes give the three columns k=2,
  // k=3 and k=4 of the values file.
  return "open \"" + irisPath() + "\" vars=4\nparameterize lower=2 upper=4 trials=5 epochs=5 neighbor=off\n";
}

TEST(BatchStability, StudyFilesAndTasksMergedAsTheSingleRun) {
  TempDir dir;
  // Three identical studies share seed 3 in one run, each writing a different chart format; the
  // values file comes from the first.
  const BatchResult single = runBatch(
      {"--seed", "3", "-"}, study() + "stability global pairs=8 values=\"" + dir.file("v.txt") + "\" chart=\"" +
                                dir.file("c.svg") + "\"\nstability global pairs=8 chart=\"" + dir.file("c.png") +
                                "\"\nstability global pairs=8 chart=\"" + dir.file("c.pdf") + "\"\n");
  ASSERT_EQ(single.status, 0) << single.err;
  const auto lines = splitLines(single.out);
  // The three studies print 18 lines; the merge below must match the first third of this output by
  // bytes.
  ASSERT_EQ(lines.size(), 18u) << single.out;
  EXPECT_EQ(lines[1], "   Global stability (bootstrap), adjusted Rand index, 8 pairs, refined");
  // A PNG file starts with one byte and then the letters PNG, so bytes 1 to 3 are compared.
  EXPECT_EQ(readFile(dir.file("c.png")).substr(1, 3), "PNG");
  EXPECT_EQ(readFile(dir.file("c.pdf")).substr(0, 5), "%PDF-");
  const std::string svg = readFile(dir.file("c.svg"));
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("Global stability (8 bootstrap pairs)"), std::string::npos);
  const std::string values = readFile(dir.file("v.txt"));
  // A header of k=2, k=3 and k=4 plus one row per bootstrap pair gives 1 + 8 = 9 lines, ended with
  // CRLF.
  EXPECT_EQ(splitLines(values).size(), 9u);
  EXPECT_EQ(values.substr(0, values.find("\r\n")), "k=2\tk=3\tk=4");
  EXPECT_NE(values.find("\r\n"), std::string::npos);

  // Two tasks and their merge; the files exist already, so replace=yes.
  std::string merge = "stability merge";
  for (int t = 1; t <= 2; ++t) {
    // Task t of 2 writes its part to pt on one thread and prints no report.
    const std::string part = dir.file("p" + std::to_string(t));
    const BatchResult r =
        runBatch({"--seed", "3", "--threads", "1", "-"},
                 study() + "stability global pairs=8 tasks=2 task=" + std::to_string(t) + " part=\"" + part + "\"\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    merge += " \"" + part + "\"";
  }
  // The merge has no seed, yet it must reproduce the single run's first report, values and chart
  // byte for byte; replace=yes is needed because v.txt and c.svg exist.
  const BatchResult merged = runBatch(
      {"-"}, merge + " values=\"" + dir.file("v.txt") + "\" chart=\"" + dir.file("c.svg") + "\" replace=yes\n");
  ASSERT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, single.out.substr(0, single.out.size() / 3));
  EXPECT_EQ(readFile(dir.file("v.txt")), values);
  EXPECT_EQ(readFile(dir.file("c.svg")), svg);

  // Without replace=yes an existing file stays as it was.
  const BatchResult refused = runBatch({"-"}, merge + " values=\"" + dir.file("v.txt") + "\"\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("exists and was not replaced; add replace=yes"), std::string::npos) << refused.err;
  EXPECT_EQ(readFile(dir.file("v.txt")), values);
  // A part is missing.
  const BatchResult missing = runBatch({"-"}, "stability merge \"" + dir.file("p2") + "\"\n");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Part 1 of 2 is missing."), std::string::npos) << missing.err;
}

// A result file that exists without replace=yes is refused before the
// study runs, so that no computed value is lost to the refusal.
TEST(BatchStability, ExistingResultFilesAreRefusedBeforeTheStudyRuns) {
  TempDir dir;
  const std::string kept = dir.write("kept.txt", "kept\n");
  const std::string keptSvg = dir.write("kept.svg", "kept\n");
  const std::string q = "\"";
  // Each line would write to an existing file: the values, a chart next to a new values file, a
  // task's part, or a merge's values; every one must be refused before any study output or new
  // file appears.
  for (const auto& [line, file] : std::vector<std::pair<std::string, std::string>>{
           {"stability global pairs=8 values=" + q + kept + q, kept},
           {"stability global pairs=8 values=" + q + dir.file("new.txt") + q + " chart=" + q + keptSvg + q, keptSvg},
           {"stability global pairs=8 tasks=2 task=1 part=" + q + kept + q, kept},
           {"stability merge " + q + dir.file("p1") + q + " values=" + q + kept + q, kept}}) {
    const BatchResult r = runBatch({"--seed", "3", "-"}, study() + line + "\n");
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_NE(r.err.find(file + " exists and was not replaced; add replace=yes to overwrite it"), std::string::npos)
        << line << ": " << r.err;
    EXPECT_EQ(r.out, "") << line;  // no study was run
    EXPECT_EQ(readFile(file), "kept\n") << line;
    // Even when only the chart exists, the new values file is not created.
    EXPECT_FALSE(std::filesystem::exists(dir.file("new.txt"))) << line;
  }
}

TEST(BatchStability, ScriptLinesThatCannotRunAreRefusedWithTheReason) {
  for (const auto& [line, why] : std::vector<std::pair<std::string, std::string>>{
           {"stability global tasks=3 task=1", "needs tasks=T, task=I and part=FILE together"},
           {"stability global tasks=3 task=4 part=p", "task= must be from 1 to tasks="},
           {"stability global chart=x.bmp", "chart= must name a .png, .svg or .pdf file"},
           {"stability global tasks=2 task=1 part=p values=v", "values= and chart= belong to 'stability merge'"},
           {"stability merge", "needs FILE..."}}) {
    // These lines are refused while the script is read, with exit 2 and the reason.
    const BatchResult r = runBatch({"-"}, study() + line + "\n");
    EXPECT_EQ(r.status, 2) << line;
    EXPECT_NE(r.err.find(why), std::string::npos) << line << ": " << r.err;
  }
  // Before the parameters are accepted the menu item is disabled.
  const BatchResult early = runBatch({"-"}, "open \"" + irisPath() + "\" vars=4\nstability global\n");
  EXPECT_EQ(early.status, 1);
  EXPECT_NE(early.err.find("Analysis > Stability > Global (bootstrap)... lies in a submenu that is disabled"),
            std::string::npos)
      << early.err;
}

}  // namespace
