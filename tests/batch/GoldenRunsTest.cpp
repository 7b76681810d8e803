// Whole volmar-batch runs on the sample data, byte for byte: the listing,
// the views, the messages and every file written, against transcripts kept
// in tests/batch/golden (NAME.vb, NAME.out, NAME.err, NAME/FILE). A change
// in any output line or file shows here first. After a change that is
// meant, VOLMAR_UPDATE_GOLDEN=1 writes the transcripts anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "BatchProcess.h"

using namespace volmar::test;
namespace fs = std::filesystem;

namespace {

const std::string Golden = std::string(VOLMAR_SOURCE_DIR) + "/tests/batch/golden";

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(GoldenRuns, EveryLineAndFileIsAsKept) {
  const bool update = std::getenv("VOLMAR_UPDATE_GOLDEN") != nullptr;
  std::vector<std::string> scripts;
  for (const auto& e : fs::directory_iterator(Golden))
    if (e.path().extension() == ".vb") scripts.push_back(e.path().stem().string());
  std::sort(scripts.begin(), scripts.end());
  ASSERT_GE(scripts.size(), 4u);
  for (const std::string& name : scripts) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string out = dir.file("out");
    fs::create_directory(out);
    const std::string data = std::string(VOLMAR_SAMPLE_DATA_DIR);
    const std::string script =
        replaceAll(replaceAll(readFile(Golden + "/" + name + ".vb"), "@DATA@", data), "@OUT@", out);
    const BatchResult r = runBatch({"--seed", "7", "--threads", "2", dir.write("run.vb", script)});
    ASSERT_EQ(r.status, 0) << r.err;
    // Paths of this run read as in the script.
    auto neutral = [&](const std::string& text) { return replaceAll(replaceAll(text, out, "@OUT@"), data, "@DATA@"); };
    std::vector<std::pair<std::string, std::string>> produced{{name + ".out", neutral(r.out)},
                                                              {name + ".err", neutral(r.err)}};
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(out)) files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) produced.push_back({name + "/" + f, readFile(out + "/" + f)});
    if (update) {
      fs::remove_all(Golden + "/" + name);
      for (const auto& [file, text] : produced) writeFile(Golden + "/" + file, text);
      continue;
    }
    std::vector<std::string> kept;
    if (fs::exists(Golden + "/" + name))
      for (const auto& e : fs::directory_iterator(Golden + "/" + name)) kept.push_back(e.path().filename().string());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(files, kept) << "the run wrote other files than the transcript holds";
    for (const auto& [file, text] : produced) {
      const std::string expected = readFile(Golden + "/" + file);
      if (text == expected) continue;
      // The first line that differs.
      const auto a = splitLines(expected), b = splitLines(text);
      std::size_t i = 0;
      while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
      ADD_FAILURE() << file << " differs at line " << i + 1 << ":\n  kept: " << (i < a.size() ? a[i] : "(end)")
                    << "\n  now:  " << (i < b.size() ? b[i] : "(end)");
    }
  }
}
