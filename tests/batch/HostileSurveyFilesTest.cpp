// Hostile survey files given to volmar-batch's import: each is refused with
// its message while the program's peak memory (with the reader's) stays
// under 200 MB and the file is read at most once; a file within the row
// bound is imported in the same memory. A program installed elsewhere takes
// only the reader beside it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "BatchProcess.h"
#include "support/RScript.h"

using namespace volmar::test;

namespace {

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

constexpr long MemoryBoundKb = 200 * 1024;

// A file of `rows` lines after `header`, each `line`, written in large pieces.
std::string repeatedLines(const TempDir& dir, const std::string& name, const std::string& header,
                          const std::string& line, long rows) {
  const std::string path = dir.file(name);
  std::ofstream out(path, std::ios::binary);
  out << header;
  std::string block;
  for (int k = 0; k < 10000; ++k) block += line;
  for (long r = 0; r < rows; r += 10000) out << block;
  return path;
}

TEST(HostileSurveyFiles, RefusedOrReadInBoundedMemory) {
  TempDir dir;
  // 5 million cases of one constant number: zlib makes them a few KB.
  runR(dir, R"(
write_sav(data.frame(x = rep(1, 5e6)), "bomb.zsav", compress = "zsav")
write_sav(data.frame(x = rep(1, 5e6)), "bomb.sav", compress = "byte")
)");
  const std::string tooMany =
      " has more than 1000000 rows; at most 1000000 rows (of which at most 30000 complete "
      "cases) can be imported.\nmessage: Nothing was imported. Cut the file into parts of at "
      "most 1000000 rows (for example by region or wave) and import them one by one.\n";
  struct Case {
    const char* name;
    std::string path;
    std::string args;
    int status;
    std::string said;
  };
  // Within the bound: 999999 rows with 12-byte IDs, all but 20000 left out.
  std::string within = dir.file("within.csv");
  {
    std::ofstream out(within, std::ios::binary);
    out << "id,a\n";
    char buf[64];
    for (int r = 1; r < 1000000; ++r) {
      std::snprintf(buf, sizeof buf, "ID%010d,%s\n", r, r % 50 == 0 ? "1" : "");
      out << buf;
    }
  }
  // The same with IDs of 60 bytes: 60 MB of IDs, near their bound.
  const std::string longIds = dir.file("long-ids.csv");
  {
    std::ofstream out(longIds, std::ios::binary);
    out << "id,a\n";
    char buf[128];
    for (int r = 1; r < 1000000; ++r) {
      std::snprintf(buf, sizeof buf, "%060d,%s\n", r, r % 50 == 0 ? "1" : "");
      out << buf;
    }
  }
  const Case cases[] = {
      {"a .zsav of 5 million cases (some 60 KB)", dir.file("bomb.zsav"), "", 1,
       "\"" + dir.file("bomb.zsav") + "\"" + tooMany},
      {"a compressed .sav of 5 million cases", dir.file("bomb.sav"), "", 1,
       "\"" + dir.file("bomb.sav") + "\"" + tooMany},
      {"10 million empty CSV rows", repeatedLines(dir, "empty.csv", "a,b,c,d\n", ",,,\n", 10000000), "", 1,
       "\"" + dir.file("empty.csv") + "\"" + tooMany},
      {"a million rows with IDs", within, " id=id vars=a", 0,
       "message: 19999 cases read, 980000 left out for missing values (999999 rows in the file).\n"},
      {"a million rows with IDs of 60 bytes", longIds, " id=id vars=a", 0,
       "message: 19999 cases read, 980000 left out for missing values (999999 rows in the file).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const BatchResult r = runScript(dir, "import " + c.path + c.args + "\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(contains(r.err, c.said)) << r.err;
    EXPECT_LT(r.maxRssKb, MemoryBoundKb) << "peak memory " << r.maxRssKb / 1024 << " MB";
    std::printf("[ memory ] %s (%ju bytes): peak %ld MB, %.2f s\n", c.name,
                static_cast<std::uintmax_t>(std::filesystem::file_size(c.path)), r.maxRssKb / 1024, seconds);
  }
}

// A copy of volmar-batch outside the build tree, with no reader beside it,
// says so instead of running the build's reader (or any other).
TEST(HostileSurveyFiles, AnInstalledProgramTakesOnlyTheReaderBesideIt) {
  TempDir dir;
  const std::string sample = std::string(VOLMAR_SAMPLE_DATA_DIR) + "/survey-sample.sav";
  const std::string copy = dir.file("volmar-batch");
  std::filesystem::copy_file(VOLMAR_BATCH_EXE, copy);
  const std::string script = dir.write("script.vb", "import " + sample + " id=resp_id vars=price\n");
  pid_t pid = 0;
  {
    // RunningBatch starts VOLMAR_BATCH_EXE; the copy is started here the same way.
    const std::string out = dir.file("out"), err = dir.file("err");
    pid = ::fork();
    if (pid == 0) {
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(127);
      ::execl(copy.c_str(), copy.c_str(), script.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    int ws = 0;
    ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 1);
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(contains(said, "The file reader " + dir.file("volmar-survey-reader") +
                                   " is missing; SPSS and Stata files cannot be read."))
        << said;
  }
}

}  // namespace
