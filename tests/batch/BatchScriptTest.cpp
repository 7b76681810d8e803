// How volmar-batch reads its arguments and its script: a script that cannot
// be parsed runs nothing and exits with 2, naming the line and what was
// expected.
#include <gtest/gtest.h>

#include "BatchProcess.h"

using namespace volmar::test;

namespace {

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(BatchScript, ABadLineGivesExit2WithItsLineNumberAndNothingRuns) {
  TempDir dir;
  const BatchResult r = runScript(dir,
                                  "# a comment, then a blank line\n\n"
                                  "open " +
                                      irisPath() +
                                      " vars=4\n"
                                      "parameterize lower=two\n"
                                      "show prototypes\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "script.vb:4: lower=two: expected an integer")) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(contains(r.err, "records read")) << "the open line ran";
}

// Each malformed line must be reported with the prefix script.vb:2:, saying what was wrong and
// what would be accepted.
TEST(BatchScript, EveryMalformedLineIsReportedWithWhatWasExpected) {
  const struct {
    const char* line;
    const char* expected;
  } cases[] = {
      {"trian", "unknown command 'trian'; expected one of 'open', 'import', 'parameterize'"},
      {"show", "'show' must be followed by what to do: expected 'show chart', 'show prototypes'"},
      {"save results x.txt", "'save' must be followed by what to do"},
      {"open", "'open' needs FILE; expected open FILE [cases=N]"},
      {"open a.dat b.dat", "unexpected 'b.dat'"},
      {"open a.dat colums=4", "unknown answer 'colums=' for 'open'; expected 'cases=', 'vars='"},
      {"open a.dat vars=4 vars=5", "'vars=' is given twice"},
      {"open a.dat kind=blocks", "kind=blocks: expected 'none', 'kblocks' or 'ksamples'"},
      {"open a.dat blocksize=3", "blocksize= needs kind=kblocks"},
      {"open a.dat kind=ksamples", "kind=ksamples needs subsamples=FILE"},
      {"parameterize rate=0,3", "rate=0,3: expected a number"},
      {"parameterize neighbor=yes", "neighbor=yes: expected 'on' or 'off'"},
      {"train epochs=3", "'train' takes no answers, but 'epochs=' was given"},
      {"save prototypes", "'save prototypes' needs FILE"},
      {"save info out.inf replace=always", "replace=always: expected 'yes' or 'no'"},
      {"open \"a b.dat", "a closing '\"' is missing"},
      {"vars=4", "a line must start with a command"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const BatchResult r = runScript(dir, std::string("\n") + c.line + "\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, std::string("script.vb:2: ") + c.expected)) << r.err;
  }
}

TEST(BatchScript, AllBadLinesAreListedBeforeGivingUp) {
  TempDir dir;
  const BatchResult r = runScript(dir, "open\nshow prototypes\nrecall now\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "script.vb:1: ")) << r.err;
  EXPECT_FALSE(contains(r.err, "script.vb:2: ")) << r.err;
  EXPECT_TRUE(contains(r.err, "script.vb:3: ")) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST(BatchScript, QuotedFileNamesCommentsAndCrLfLinesAreRead) {
  TempDir dir;
  // The data file's name has spaces and a '#', so only the quotes keep the '#' from starting a
  // comment; both the data and the script use CRLF line ends.
  const std::string data = dir.write("my data #1.dat", "1 2\r\n3 4\r\n");
  const BatchResult r = runScript(dir, "open \"" + data + "\" vars=2   # two rows\r\n\r\nshow prototypes\r\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The trailing comment after vars=2 is ignored, and both CRLF rows are read as 2 records.
  EXPECT_TRUE(contains(r.err, "message: 2 records read.\n")) << r.err;
  EXPECT_EQ(r.out, "var#:\t1\t2\n");
}

// A script named - is read from standard input, and its errors name <stdin> instead of a file.
TEST(BatchScript, AScriptOfDashIsReadFromStandardInput) {
  const BatchResult r = runBatch({"-"}, "open " + irisPath() + " vars=4 cases=10\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // cases=10 stops after 10 iris cases and says that more numbers were left unread.
  EXPECT_EQ(r.err,
            "message: 10 records read.\nmessage: The file holds more numbers after case 10, the last of the 10 cases "
            "asked for; they were not read.\n");
  const BatchResult bad = runBatch({"-"}, "\nopen\n");
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(contains(bad.err, "<stdin>:2: ")) << bad.err;
}

TEST(BatchScript, BadArgumentsGiveExit2AndTheUsage) {
  TempDir dir;
  const std::string script = dir.write("s.vb", "\n");
  // Each list must give exit 2 and the usage: no script, --seed or --threads without a value,
  // seeds below 0, equal to 2^32 = 4294967296 or with trailing text, zero threads, a non-numeric
  // thread count, an unknown flag, two scripts, and a script that does not exist.
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--seed"},
                                               {"--seed", "-1", script},
                                               {"--seed", "4294967296", script},
                                               {"--seed", "7x", script},
                                               {"--threads", "0", script},
                                               {"--threads=x", script},
                                               {"--threads"},
                                               {"--verbose", script},
                                               {script, script},
                                               {dir.file("missing.vb")}}) {
    const BatchResult r = runBatch(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_TRUE(contains(r.err, "usage: volmar-batch [--seed N] [--threads N] [--status] SCRIPT")) << r.err;
  }
  // 4294967295, which is 2^32 - 1, is the largest seed accepted, and the = form of the flags works
  // too.
  EXPECT_EQ(runBatch({"--seed=4294967295", script}).status, 0);
  EXPECT_EQ(runBatch({"--threads=3", script}).status, 0);
  // --help alone prints the command list to standard output and exits 0.
  const BatchResult help = runBatch({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.out, "save prototypes FILE [replace=yes|no]")) << help.out;
}

}  // namespace

namespace {

// Answers given on open fill the data dialog: a case limit, a block size that does not divide the
// number of variables, and a subsample file.
TEST(BatchScriptAnswers, OpenAnswersReachTheDataMatrixDialog) {
  TempDir dir;
  const BatchResult some = runScript(dir, "open " + irisPath() + " vars=4 cases=20\n");
  ASSERT_EQ(some.status, 0) << some.err;
  EXPECT_EQ(some.err,
            "message: 20 records read.\nmessage: The file holds more numbers after case 20, the last of the 20 cases "
            "asked for; they were not read.\n");

  const BatchResult blocks =
      runScript(dir, "open " + irisPath() + " vars=4 kind=kblocks blocksize=7 order=measfirst\n");
  ASSERT_EQ(blocks.status, 0) << blocks.err;
  // With vars=4 and blocksize=7, 4 modulo 7 is 4, not 0, so the dialog asks to repeat input; the
  // run still ends with status 0.
  EXPECT_TRUE(contains(blocks.err, "message: #ofVars modulo BlockSize must be 0!\nmessage: Repeat input.\n"))
      << blocks.err;

  std::string indicators;
  // One group number per iris case: c / 50 + 1 gives 1 for cases 0 to 49, 2 for 50 to 99 and 3 for
  // 100 to 149.
  for (int c = 0; c < 150; ++c) indicators += std::to_string(c / 50 + 1) + "\n";
  const BatchResult samples = runScript(
      dir, "open " + irisPath() + " vars=4 kind=ksamples subsamples=" + dir.write("groups.txt", indicators) + "\n");
  ASSERT_EQ(samples.status, 0) << samples.err;
  EXPECT_TRUE(contains(samples.err,
                       "message: A filename for reading the subsample\n"
                       "message: affiliation of each case will be asked next.\n"
                       "message: Subsample indicator read.\n"))
      << samples.err;
}

// Answers given on parameterize reach the parameter dialog: reps, epochs, neighbor and trials are
// checked in the output, and distance by how it changes results under a fixed seed.
TEST(BatchScriptAnswers, ParameterAnswersReachTheParameterDialog) {
  TempDir dir;
  const std::string open = "open " + irisPath() + " vars=4\n";
  // lower=2 and upper=3 let the number of prototypes vary, so reps=5 is reset to 1 with a message.
  const BatchResult reps =
      runScript(dir, open + "parameterize lower=2 upper=3 reps=5 trials=1 epochs=2 neighbor=off\ntrain\n");
  ASSERT_EQ(reps.status, 0) << reps.err;
  EXPECT_TRUE(contains(reps.err,
                       "message: Replication runs require\nmessage: a constant # of prototypes!\n"
                       "message: Reps set to unity.\n"))
      << reps.err;
  // epochs=2 shows epoch 2 and no epoch 3.
  EXPECT_TRUE(contains(reps.out, "epoch #: 2 | ")) << reps.out;
  EXPECT_FALSE(contains(reps.out, "epoch #: 3 | ")) << reps.out;
  EXPECT_FALSE(contains(reps.out, "Sammon-stress")) << "neighbor=off still projected";
  EXPECT_FALSE(contains(reps.out, "trial #2:")) << "trials=1 ran more trials";

  // The distance answer changes the sums the same seed gives.
  const std::string params = "parameterize lower=2 upper=2 trials=2 epochs=1 distance=";
  // Both runs use seed 4, so only the distance answer differs between them.
  const BatchResult tanimoto = runScript(dir, open + params + "tanimoto\ntrain\n", {"--seed", "4"});
  const BatchResult euclid = runScript(dir, open + params + "euclidean\ntrain\n", {"--seed", "4"});
  ASSERT_EQ(tanimoto.status, 0) << tanimoto.err;
  ASSERT_EQ(euclid.status, 0) << euclid.err;
  EXPECT_NE(tanimoto.out, euclid.out);
}

}  // namespace
