// The manual page and the README describe the commands --help lists.
#include <gtest/gtest.h>

#include <regex>

#include "BatchProcess.h"

using namespace volmar::test;

namespace {

TEST(BatchDocs, ManualPageAndReadmeNameEveryCommandAndAnswerOfHelp) {
  const BatchResult help = runBatch({"--help"});
  ASSERT_EQ(help.status, 0);
  // VOLMAR_SOURCE_DIR comes from the build, so the test reads the checked-in manual page and
  // README.
  const std::string man = readFile(std::string(VOLMAR_SOURCE_DIR) + "/doc/volmar-batch.1");
  const std::string readme = readFile(std::string(VOLMAR_SOURCE_DIR) + "/README.md");
  ASSERT_FALSE(man.empty());
  int commands = 0;
  // A usage line is two spaces, a command word, an optional second lowercase word, and then
  // space-separated tokens. For example, "  save prototypes FILE [replace=yes]" gives "save", "
  // prototypes" and " FILE [replace=yes]".
  const std::regex usage("^  ([a-z]+)( [a-z]+)?((?: [^ ]+)*)$");
  for (const std::string& line : splitLines(help.out)) {
    std::smatch m;
    // Option lines such as "  --seed" also fit the pattern, so they are skipped here and checked
    // at the end.
    if (line.starts_with("  --") || !std::regex_match(line, m, usage)) continue;
    ++commands;
    SCOPED_TRACE(line);
    // The second group keeps its leading space, and substr(1) removes it.
    const std::string word = m[1], second = m[2].matched ? std::string(m[2]).substr(1) : "";
    // In the roff source a command appears after the bold font escape \fB.
    EXPECT_NE(man.find("\\fB" + word), std::string::npos);
    if (!second.empty()) {
      EXPECT_NE(man.find(second), std::string::npos);
    }
    // Every answer key, as key=.
    const std::string rest = m[3];
    // Matches each "[key=" in the rest of the line; the bare key is then looked up as "key=".
    static const std::regex key("\\[([a-z]+)=");
    for (std::sregex_iterator k(rest.begin(), rest.end(), key), end; k != end; ++k)
      EXPECT_NE(man.find((*k)[1].str() + "="), std::string::npos) << (*k)[1];
    EXPECT_NE(readme.find(word), std::string::npos);
  }
  // At least 16 usage lines must match, so a help text whose format stopped fitting the pattern
  // cannot pass unchecked.
  EXPECT_GE(commands, 16);
  for (const char* option : {"--seed", "--status", "--version"}) {
    // option + 2 drops the leading "--", because roff writes each hyphen escaped as \-.
    EXPECT_NE(man.find(std::string("\\-\\-") + (option + 2)), std::string::npos) << option;
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

// The repository's map names every batch word with its menu path, as
// --help lists them.
TEST(BatchDocs, TheArchitectureMapNamesEveryBatchWordAndMenuPath) {
  const BatchResult help = runBatch({"--help"});
  ASSERT_EQ(help.status, 0);
  const std::string map = readFile(std::string(VOLMAR_SOURCE_DIR) + "/ARCHITECTURE.md");
  ASSERT_FALSE(map.empty());
  const auto lines = splitLines(help.out);
  // Captures one or two words before any answers: "show chart" or "save prototypes".
  const std::regex usage("^  ([a-z]+(?: [a-z]+)?)(?: .*)?$");
  int words = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (lines[i].starts_with("  --") || !std::regex_match(lines[i], m, usage)) continue;
    ++words;
    // "show chart" or "save prototypes": the words before any answer.
    const std::string word = m[1];
    EXPECT_NE(map.find("`" + word), std::string::npos) << word;
    // Its menu path ("A > B > C", or "A > B > C | D" for two items).
    if (i + 1 < lines.size() && lines[i + 1].starts_with("      ") && lines[i + 1].find(" > ") != std::string::npos) {
      std::string path = lines[i + 1].substr(6);
      std::vector<std::string> paths;
      if (const auto bar = path.find(" | "); bar != std::string::npos) {
        // base runs to the last " > " before the bar, that separator included. "A > B > C | D"
        // gives base "A > B > ", so the paths are "A > B > C" and "A > B > D".
        const std::string base = path.substr(0, path.rfind(" > ", bar) + 3);
        paths = {path.substr(0, bar), base + path.substr(bar + 3)};
      } else {
        paths = {path};
      }
      for (const std::string& p : paths) EXPECT_NE(map.find(p), std::string::npos) << p;
    }
  }
  // As in the first test, at least 16 words must be found.
  EXPECT_GE(words, 16);
}

TEST(BatchDocs, VersionIsPrinted) {
  const BatchResult r = runBatch({"--version"});
  EXPECT_EQ(r.status, 0);
  // The version has two or three numeric parts and is followed by exactly one newline.
  EXPECT_TRUE(std::regex_match(r.out, std::regex("volmar-batch [0-9]+\\.[0-9]+(\\.[0-9]+)?\n"))) << r.out;
}

}  // namespace
