// Import of SPSS and Stata files through the reader process, on files that
// ReadStat's own command-line tool writes: names, labels, user-missing
// values and ranges, system-missing values, text variables refused as data,
// a value-labelled subsample variable; and a reader that crashes,
// hangs or fails leaves the workspace as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include <cstdlib>
#include <fstream>

#include "commands/Import.h"
#include "commands/SegmentsFiles.h"
#include "io/SurveyReader.h"
#include "support/RScript.h"
#include "support/ScriptedShell.h"
#include "support/TempDir.h"

using namespace volmar;
using volmar::test::ScriptedShell;
using volmar::test::TempDir;

namespace {

// The survey as CSV and the variables' metadata as ReadStat's converter
// takes them.
const char* SurveyCsv =
    "id,name,wave,q1,q2\n"
    "101,Ann,1,3.5,9\n"
    "102,Bob,2,,4\n"
    "103,Cy,2,97,2\n"
    "104,Di,1,98.5,1\n"
    "105,Ed,2,4,5\n";

std::string metadata(const char* type, bool withMissing) {
  const std::string missing1 = withMissing ? R"(, "missing": {"type": "RANGE", "low": 97, "high": 99})" : "";
  const std::string missing2 = withMissing ? R"(, "missing": {"type": "DISCRETE", "values": [9]})" : "";
  return std::string(R"({"type": ")") + type + R"(", "variables": [
 {"type": "NUMERIC", "name": "id", "label": "Respondent"},
 {"type": "STRING", "name": "name", "label": "Name"},
 {"type": "NUMERIC", "name": "wave", "label": "Survey wave", "categories": [{"code": 1, "label": "Spring"}, {"code": 2, "label": "Autumn"}]},
 {"type": "NUMERIC", "name": "q1", "label": "Price rating")" +
         missing1 + R"(},
 {"type": "NUMERIC", "name": "q2", "label": "Quality")" +
         missing2 + "}]}";
}

class SurveyFiles : public ::testing::Test {
 protected:
  std::unique_ptr<Workspace> ws = Workspace::create();
  ScriptedShell shell;
  Context ctx{*ws, shell};
  TempDir dir;

  void TearDown() override {
    io::setSurveyReaderProgram("");
    io::setSurveyReaderLimits({});
  }

  // Writes the survey with ReadStat's converter; fails the test when it
  // cannot (the Debian package readstat is missing).
  std::string write(const std::string& name, const char* type, bool withMissing) {
    const std::string in = dir.write(name + ".csv", SurveyCsv);
    const std::string meta = dir.write(name + ".json", metadata(type, withMissing));
    const std::string out = dir.file(name);
    const std::string cmd = "readstat '" + in + "' '" + meta + "' '" + out + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "ReadStat's tool (Debian package readstat) must be installed: " << cmd;
    return out;
  }

  bool import(const SurveyFile& file, const ImportOptions& o) {
    bool done = false;
    runCommand(ctx, [&](Context& c) {
      importSurveyData(c, file, o);
      done = true;
    });
    return done;
  }
};

TEST_F(SurveyFiles, SpssFileGivesNamesLabelsTypesMissingValuesAndValueLabels) {
  const std::string path = write("survey.sav", "SPSS", true);
  SurveyFile file;
  runCommand(ctx, [&](Context&) { file = scanSurveyFile(path); });
  ASSERT_EQ(file.variables.size(), 5u) << (shell.messages.empty() ? "" : shell.messages.back());
  EXPECT_EQ(file.format, "SPSS");
  EXPECT_EQ(file.rows, 5);
  const std::vector<std::string> types = {"number", "text", "number", "number", "number"};
  for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(file.variables[i].type, types[i]) << i;
  EXPECT_EQ(file.variables[3].name, "q1");
  EXPECT_EQ(file.variables[3].label, "Price rating");
  // System-missing, and 97 and 98.5 in the user-missing range 97..99.
  EXPECT_EQ(file.variables[3].missing, 3);
  EXPECT_EQ(file.variables[4].missing, 1);  // the user-missing value 9
  EXPECT_EQ(file.variables[2].valueLabels, (std::vector<std::pair<double, std::string>>{{1, "Spring"}, {2, "Autumn"}}));
  EXPECT_EQ(defaultImportVariables(file, "id"), (std::vector<std::string>{"wave", "q1", "q2"}));

  ImportOptions o;
  o.variables = {"q2", "q1"};
  o.id = "id";
  o.subsamples = "wave";
  ASSERT_TRUE(import(file, o)) << shell.messages.back();
  EXPECT_EQ(ws->NumCases, 1);
  EXPECT_EQ(ws->NumVars, 2);
  EXPECT_EQ(ws->DataMatrix(1, 1), 5.0f);
  EXPECT_EQ(ws->DataMatrix(1, 2), 4.0f);
  EXPECT_TRUE(ws->KSamples);
  EXPECT_EQ(ws->SubsampleOf[1], 2);
  EXPECT_EQ(ctx.names.ids, (std::vector<std::string>{"101", "102", "103", "104", "105"}));
  EXPECT_EQ(ctx.names.caseOfRow, (std::vector<int>{0, 0, 0, 0, 1}));
  EXPECT_EQ(shell.messages.back(),
            "1 case read, 4 left out for missing values (5 rows in the file).\r\n"
            "Missing most often: q1 (3), q2 (1).");
}

TEST_F(SurveyFiles, TextVariablesAreRefusedAsDataButMayBeTheId) {
  const std::string path = write("survey.sav", "SPSS", true);
  SurveyFile file;
  runCommand(ctx, [&](Context&) { file = scanSurveyFile(path); });
  ASSERT_EQ(file.variables.size(), 5u);
  ws->NumCases = 9;
  ImportOptions text;
  text.variables = {"q2", "name"};
  EXPECT_FALSE(import(file, text));
  EXPECT_EQ(shell.messages.back(), "The variable 'name' holds text and cannot be data.");
  EXPECT_EQ(ws->NumCases, 9);
  // A text ID is fine.
  ImportOptions o;
  o.variables = {"q2"};
  o.id = "name";
  o.missingCodes = {"4"};
  ASSERT_TRUE(import(file, o));
  EXPECT_EQ(ctx.names.ids.front(), "Ann");
  EXPECT_EQ(ws->NumCases, 3);  // 9 (user-missing) and the code 4 left out
}

TEST_F(SurveyFiles, StataFileIsRead) {
  const std::string path = write("survey.dta", "STATA", false);
  SurveyFile file;
  runCommand(ctx, [&](Context&) { file = scanSurveyFile(path); });
  ASSERT_EQ(file.variables.size(), 5u) << (shell.messages.empty() ? "" : shell.messages.back());
  EXPECT_EQ(file.format, "Stata");
  EXPECT_EQ(file.variables[1].type, "text");
  EXPECT_EQ(file.variables[3].missing, 1);
  ImportOptions o;
  o.variables = {"q1", "q2"};
  o.id = "id";
  o.missingCodes = {"97"};
  ASSERT_TRUE(import(file, o));
  EXPECT_EQ(ws->NumCases, 3);
  EXPECT_EQ(ws->DataMatrix(2, 1), 98.5f);
}

// Files as R's haven writes them: dates and date-times, SPSS user-missing
// values and ranges, Stata tagged missing values, value labels.
TEST_F(SurveyFiles, FilesWrittenByRHaven) {
  test::runR(dir, R"(
d <- data.frame(id = c(1, 2, 3, 4, 5, 6))
d$visit <- as.Date(c("2024-03-01", "2024-03-02", NA, "2024-03-04", "2024-03-05", "2024-03-06"))
d$stamp <- as.POSIXct("2024-03-01 10:00:00", tz = "UTC") + (1:6) * 3600
d$name <- c("Ann", "Bob", "Cy", "Di", "Ed", "Flo")
d$wave <- labelled(c(1, 2, 2, 1, 2, 1), c(North = 1, South = 2), label = "Region of interview")
d$q1 <- labelled_spss(c(3.5, 9, 2, 97.5, 4, NA), na_values = 9, na_range = c(97, 99), label = "Price rating")
d$q2 <- c(1, 2, 3, 4, 5, 6)
write_sav(d, "haven.sav")
d$q1 <- c(3.5, tagged_na("a"), 2, tagged_na("z"), 4, NA)
write_dta(d, "haven.dta")
)");
  for (const char* name : {"haven.sav", "haven.dta"}) {
    SCOPED_TRACE(name);
    SurveyFile file;
    runCommand(ctx, [&](Context&) { file = scanSurveyFile(dir.file(name)); });
    ASSERT_EQ(file.variables.size(), 7u) << (shell.messages.empty() ? "" : shell.messages.back());
    const std::vector<std::string> types = {"number", "date", "date", "text", "number", "number", "number"};
    for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(file.variables[i].type, types[i]) << i;
    // Missing: system-missing and 9 and 97.5 (SPSS), or the tagged .a and .z
    // (Stata).
    EXPECT_EQ(file.variables[5].missing, 3);
    EXPECT_EQ(file.variables[4].valueLabels, (std::vector<std::pair<double, std::string>>{{1, "North"}, {2, "South"}}));
    EXPECT_EQ(defaultImportVariables(file, "id"), (std::vector<std::string>{"wave", "q1", "q2"}));

    ws->NumCases = 9;
    for (const char* date : {"visit", "stamp"}) {
      ImportOptions o;
      o.variables = {"q2", date};
      EXPECT_FALSE(import(file, o));
      EXPECT_EQ(shell.messages.back(), "The variable '" + std::string(date) + "' holds dates and cannot be data.");
      EXPECT_EQ(ws->NumCases, 9);
    }
    ImportOptions o;
    o.variables = {"q1", "q2"};
    o.id = "name";
    o.subsamples = "wave";
    ASSERT_TRUE(import(file, o)) << shell.messages.back();
    EXPECT_EQ(ws->NumCases, 3);
    EXPECT_EQ(ctx.names.caseOfRow, (std::vector<int>{1, 0, 2, 0, 3, 0}));
    EXPECT_EQ(ws->DataMatrix(3, 1), 4.0f);
    EXPECT_EQ(ws->DataMatrix(3, 2), 5.0f);
    EXPECT_EQ(ws->SubsampleOf[2], 2);
    EXPECT_EQ(ctx.names.ids[5], "Flo");
  }
}

TEST_F(SurveyFiles, AReaderThatCrashesHangsOrFailsChangesNothing) {
  const std::string path = write("survey.sav", "SPSS", true);
  struct Case {
    const char* name;
    std::string script;
    std::string message;
  };
  const Case cases[] = {
      {"crash", "#!/bin/sh\nkill -SEGV $$\n",
       "The reader of \"" + path +
           "\" ended abnormally (Segmentation fault): the file is damaged or of a kind it "
           "cannot read.\r\nNothing was imported."},
      {"hang", "#!/bin/sh\nexec sleep 30\n",
       "Reading \"" + path + "\" took longer than 1 seconds and was stopped.\r\nNothing was imported."},
      {"error", "#!/bin/sh\necho 'Invalid file, or file has unsupported features' >&2\nexit 1\n",
       "The file \"" + path +
           "\" cannot be read: Invalid file, or file has unsupported features.\r\nNothing was imported."},
      {"cut short", "#!/bin/sh\nprintf 'rows\\t5\\n'\n",
       "The file reader gave an incomplete answer for \"" + path + "\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fake = dir.write(std::string("reader-") + c.name, c.script);
    ASSERT_EQ(::chmod(fake.c_str(), 0755), 0);
    io::setSurveyReaderProgram(fake);
    io::setSurveyReaderLimits({1, std::size_t{256} << 20});
    ws->NumCases = 9;
    shell.messages.clear();
    shell.openFiles.push_back(path);
    runCommand(ctx, [](Context& cx) {
      importClick(cx, {}, [](const SurveyFile&) { return std::optional(ImportOptions{}); });
    });
    ASSERT_FALSE(shell.messages.empty());
    EXPECT_EQ(shell.messages.back(), c.message);
    EXPECT_EQ(ws->NumCases, 9);
    EXPECT_FALSE(ctx.names.imported);
  }
}

}  // namespace

namespace {

TEST_F(SurveyFiles, SegmentsAsSpssFileReadBackWithLabelsAndSystemMissing) {
  shell.openFiles.push_back(dir.write("s.csv", "resp,q\nA7,1\nB8,\nC9,3\n"));
  runCommand(ctx, [](Context& c) {
    importClick(c, {}, [](const SurveyFile&) {
      ImportOptions o;
      o.variables = {"q"};
      o.id = "resp";
      return std::optional(o);
    });
  });
  ASSERT_EQ(ws->NumCases, 2);
  ws->LabelsPrototypes = 3;
  ws->LabelsReplications = 2;
  ws->ClassLabels(1, 1) = 2;
  ws->ClassLabels(1, 2) = 3;
  ws->ClassLabels(2, 1) = 1;
  ws->ClassLabels(2, 2) = 1;
  ctx.names.labelledHere = true;  // as a training run on these data leaves it
  const std::string path = dir.file("segments.sav");
  shell.saveFiles.push_back(path);
  runCommand(ctx, saveSegmentsClick);
  ASSERT_EQ(shell.messages.back(), "Segments with IDs written.");

  // Read back by the reader of imports, and by ReadStat's own tool.
  SurveyFile back;
  runCommand(ctx, [&](Context&) { back = scanSurveyFile(path); });
  ASSERT_EQ(back.variables.size(), 3u) << shell.messages.back();
  EXPECT_EQ(back.rows, 3);
  EXPECT_EQ(back.variables[0].name, "resp");
  EXPECT_EQ(back.variables[0].type, "text");
  EXPECT_EQ(back.variables[1].name, "segment_r1");
  EXPECT_EQ(back.variables[1].label, "Segment of 3 prototypes, replication 1 of 2");
  EXPECT_EQ(back.variables[2].missing, 1);
  EXPECT_EQ(back.variables[2].valueLabels,
            (std::vector<std::pair<double, std::string>>{{1, "Segment 1"}, {2, "Segment 2"}, {3, "Segment 3"}}));
  const std::string csv = dir.file("back.csv");
  ASSERT_EQ(std::system(("readstat '" + path + "' '" + csv + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(test::readFile(csv),
            "\"resp\",\"segment_r1\",\"segment_r2\"\n\"A7\",2.000000,3.000000\n\"B8\",,\n\"C9\",1.000000,1.000000\n");
}

}  // namespace

namespace {

// IDs come back exactly as they went in, through import, the segments CSV
// and the segments .sav, read back by R's haven and merged by ID: 16-digit
// numeric panel IDs of an SPSS file stay numbers that print in full; text
// IDs with leading zeros or of 19 digits stay text, byte for byte; CSV IDs
// are text whatever they look like. (Merging by ID in R needs no more.)
TEST_F(SurveyFiles, IdsComeBackExactlyAsRReadsThem) {
  test::runR(dir, R"(
d <- data.frame(panel = c(4512345678901234, 4512345678901235, 9007199254740991, 17, 2))
d$code <- c("00123", "0012", "1234567890123456789", "A5", "007")
d$q <- c(1, 2, 8, 9, 1.5)
d$r <- c(1, 1, 7, 8, 2)
write_sav(d, "panel.sav")
)");
  struct Case {
    const char* what;
    std::string file;
    std::string id;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"numeric SPSS IDs",
       dir.file("panel.sav"),
       "panel",
       {"4512345678901234", "4512345678901235", "9007199254740991", "17", "2"}},
      {"text SPSS IDs", dir.file("panel.sav"), "code", {"00123", "0012", "1234567890123456789", "A5", "007"}},
      {"CSV IDs",
       dir.write("panel.csv",
                 "code,q,r\n00123,1,1\n4512345678901234,2,1\n1e3,8,7\n0012,9,8\n1234567890123456789,1.5,2\n"),
       "code",
       {"00123", "4512345678901234", "1e3", "0012", "1234567890123456789"}},
      {"Windows-1252 CSV IDs and ID name",
       dir.write("panel1252.csv",
                 "K\xFCrzel,q,r\nM\xFCller,1,1\nStra\xDF"
                 "e,2,1\n\x80uro,8,7\nA5,9,8\ncaf\xE9,1.5,2\n"),
       "K\xC3\xBCrzel",
       {"M\xC3\xBCller",
        "Stra\xC3\x9F"
        "e",
        "\xE2\x82\xACuro", "A5", "caf\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell.openFiles.push_back(c.file);
    runCommand(ctx, [&](Context& cx) {
      importClick(cx, {}, [&](const SurveyFile&) {
        ImportOptions o;
        o.variables = {"q", "r"};
        o.id = c.id;
        return std::optional(o);
      });
    });
    ASSERT_EQ(ws->NumCases, 5) << shell.messages.back();
    EXPECT_EQ(ctx.names.ids, c.ids);
    ws->LabelsPrototypes = 2;
    ws->LabelsReplications = 1;
    for (int i = 1; i <= 5; ++i) ws->ClassLabels(i, 1) = static_cast<std::int8_t>(1 + i % 2);
    ctx.names.labelledHere = true;  // as a training run on these data leaves it
    const std::string csv = dir.file("seg.csv"), sav = dir.file("seg.sav");
    for (const std::string& out : {csv, sav}) {
      std::filesystem::remove(out);
      shell.saveFiles.push_back(out);
      runCommand(ctx, saveSegmentsClick);
      ASSERT_EQ(shell.messages.back(), "Segments with IDs written.");
    }
    // Read back by haven; every ID printed as R holds it, in full.
    const std::string back = test::runR(dir, R"(
options(scipen = 100)
s <- read_sav("seg.sav"); k <- read.csv("seg.csv", colClasses = "character")
id <- s[[1]]
txt <- if (is.numeric(id)) format(id, scientific = FALSE, trim = TRUE, digits = 17) else as.character(id)
cat(class(id), "\n"); cat(txt, sep = "\n"); cat("csv\n"); cat(k[[1]], sep = "\n")
)");
    std::vector<std::string> lines;
    std::istringstream in(back);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 12u) << back;
    const bool numeric = std::string(c.what) == "numeric SPSS IDs";
    EXPECT_EQ(lines[0].rfind(numeric ? "numeric" : "character", 0), 0u) << lines[0];
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(lines[1 + i], c.ids[i]) << "the .sav's ID of row " << i + 1;
      EXPECT_EQ(lines[7 + i], c.ids[i]) << "the CSV's ID of row " << i + 1;
    }
  }
}

}  // namespace

namespace {

// ID headings SPSS does not take as names get one it takes, with the
// heading as the variable's label and a line saying so; the file is read
// by haven with both. One prototype puts every case in segment 1 in both
// files.
// A numeric ID beyond 2^53 may stand for its neighbours as well: refused
// with its case, the data held kept.
TEST_F(SurveyFiles, NumericIdsBeyondTwoToThe53AreRefused) {
  test::runR(dir, R"(
d <- data.frame(panel = c(17, 1234567890123456789), q = c(1, 2), r = c(3, 4))
write_sav(d, "big.sav")
)");
  shell.openFiles.push_back(dir.file("big.sav"));
  runCommand(ctx, [&](Context& cx) {
    importClick(cx, {}, [&](const SurveyFile&) {
      ImportOptions o;
      o.variables = {"q", "r"};
      o.id = "panel";
      return std::optional(o);
    });
  });
  ASSERT_FALSE(shell.messages.empty());
  EXPECT_EQ(shell.messages.back().rfind("Case 2: the ID 1234567890123456768 of 'panel' is beyond 2^53", 0), 0u)
      << shell.messages.back();
  EXPECT_FALSE(ctx.names.imported);
}

TEST_F(SurveyFiles, SegmentsSavTakesAnyIdHeadingAndOnePrototypeIsSegmentOne) {
  const struct {
    const char* heading;
    const char* name;
  } names[] = {{"Befragten-Nr.", "Befragten_Nr"},
               {"Resp ID", "Resp_ID"},
               {"1st id", "ID_1st_id"},
               {"resp_id", "resp_id"},
               {"BY", "ID_BY"},
               {"segment", "ID_segment"},
               {"Größe", "Größe"}};
  for (const auto& n : names) EXPECT_EQ(spssVariableName(n.heading), n.name) << n.heading;
  EXPECT_EQ(spssVariableName(std::string(70, 'x')).size(), 64u);
  std::string umlauts = "a";
  for (int k = 0; k < 40; ++k) umlauts += "\xC3\xA4";  // 81 bytes
  EXPECT_EQ(spssVariableName(umlauts).size(), 63u) << "cut inside a character";

  for (const auto& n : {names[0], names[6]}) {
    SCOPED_TRACE(n.heading);
    shell.openFiles.push_back(dir.write("s.csv", std::string("\"") + n.heading + "\",q\nA7,1\nB8,\nC9,3\n"));
    runCommand(ctx, [&](Context& c) {
      importClick(c, {}, [&](const SurveyFile&) {
        ImportOptions o;
        o.variables = {"q"};
        o.id = n.heading;
        return std::optional(o);
      });
    });
    ASSERT_EQ(ws->NumCases, 2) << shell.messages.back();
    ws->LabelsPrototypes = 1;  // a run of one prototype leaves no labels
    ws->LabelsReplications = 1;
    ws->ClassLabels(1, 1) = ws->ClassLabels(2, 1) = 0;
    ctx.names.labelledHere = true;
    const std::string sav = dir.file("one.sav"), csv = dir.file("one.csv");
    for (const std::string& out : {sav, csv}) {
      std::filesystem::remove(out);
      shell.saveFiles.push_back(out);
      runCommand(ctx, saveSegmentsClick);
    }
    EXPECT_EQ(test::readFile(csv), std::string(n.heading) + ",segment\r\nA7,1\r\nB8,\r\nC9,1\r\n");
    const std::string said = shell.messages[shell.messages.size() - 2];
    if (std::string(n.name) != n.heading)
      EXPECT_EQ(said, std::string("Segments with IDs written.\r\nThe ID column \"") + n.heading + "\" is named " +
                          n.name + " in the SPSS file, with \"" + n.heading + "\" as its label.");
    else
      EXPECT_EQ(said, "Segments with IDs written.");
    const std::string back = test::runR(dir, R"(
s <- read_sav("one.sav")
cat(names(s)[1], "\n", sep = ""); cat(attr(s[[1]], "label"), "\n", sep = ""); cat(as.character(s$segment), sep = "\n")
)");
    EXPECT_EQ(back, std::string(n.name) + "\n" + (std::string(n.name) != n.heading ? n.heading : "") + "\n1\nNA\n1\n");
  }
}

}  // namespace

namespace {

// Damaged SPSS files written by R's haven, stored as they are and
// bytecode-compressed: cut inside a case, cut at a case's end, with the
// header's case count unknown (-1) or smaller than the cases present.
TEST_F(SurveyFiles, CutSpssFilesAreRefusedAndAllCasesPresentAreRead) {
  test::runR(dir, R"(
d <- data.frame(id = 1:40, a = (1:40) * 3, b = rep(c(1, 2, NA, 4), 10), c = 1, d = 2, e = 3, f = 4, g = 5)
for (k in c(40, 39)) {
  write_sav(d[1:k, ], paste0("plain", k, ".sav"), compress = "none")
  write_sav(d[1:k, ], paste0("byte", k, ".sav"), compress = "byte")
}
)");
  const std::string nothing = "\r\nNothing was imported.";
  struct Case {
    const char* name;
    std::int32_t count;  // the header's case count written in; 0 keeps 40
    int casesOff;        // whole cases taken off the end
    int bytesInto;       // then bytes of the case before that left (0: none)
    std::string said;    // the last message
    int rows;            // the cases read (0: refused)
  };
  const Case cases[] = {
      {"whole", 0, 0, 0, "", 40},
      {"count -1", -1, 0, 0, "", 40},
      {"count smaller", 25, 0, 0, "The file's header gives 25 cases; 40 were read.", 40},
      {"cut inside the last case", 0, 1, 13, "ends in the middle of case 40." + nothing, 0},
      {"cut inside the last case, count -1", -1, 1, 13, "ends in the middle of case 40." + nothing, 0},
      {"cut inside case 31, count smaller", 25, 10, 13, "ends in the middle of case 31." + nothing, 0},
      {"cut at a case's end", 0, 1, 0, "ends after case 39, but its header gives 40 cases." + nothing, 0},
      {"cut at a case's end, count -1", -1, 1, 0, "", 39},
  };
  // After the data, the compressed file has one block of codes that marks
  // their end. A case of eight small whole numbers (or system-missing), one
  // code each, fills one block of codes (after one of padding), so that
  // every case takes as many bytes as the 40-case file has more than the
  // 39-case one; 13 bytes into a case hold some of its values.
  for (const auto& [name, trailer] : {std::pair{"plain", 0}, std::pair{"byte", 8}}) {
    const std::string whole = test::readFile(dir.file(std::string(name) + "40.sav"));
    const std::size_t caseBytes = whole.size() - test::readFile(dir.file(std::string(name) + "39.sav")).size();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + ": " + c.name);
      std::string bytes = whole;
      if (c.count != 0) std::memcpy(bytes.data() + 80, &c.count, 4);
      bytes.resize(bytes.size() - trailer * (c.casesOff > 0) - caseBytes * c.casesOff + c.bytesInto);
      const std::string path = dir.write(std::string("cut-") + name + ".sav", bytes);
      shell.messages.clear();
      ws->NumCases = 9;
      ctx.names = {};
      shell.openFiles.push_back(path);
      runCommand(ctx, [](Context& cx) {
        importClick(cx, {}, [](const SurveyFile&) {
          ImportOptions o;
          o.variables = {"a"};
          o.id = "id";
          return std::optional(o);
        });
      });
      ASSERT_FALSE(shell.messages.empty());
      if (c.rows == 0) {
        EXPECT_EQ(shell.messages.back(), "The file \"" + path + "\" " + c.said);
        EXPECT_EQ(ws->NumCases, 9);
        EXPECT_FALSE(ctx.names.imported);
        continue;
      }
      ASSERT_EQ(ws->NumCases, c.rows) << shell.messages.back();
      EXPECT_EQ(shell.messages.front(), std::to_string(c.rows) + " cases read, 0 left out for missing values (" +
                                            std::to_string(c.rows) + " rows in the file).");
      EXPECT_EQ(ctx.names.ids.back(), std::to_string(c.rows));
      EXPECT_EQ(ws->DataMatrix(c.rows, 1), c.rows * 3.0f);
      EXPECT_EQ(shell.messages.size(), c.said.empty() ? 1u : 2u);
      if (!c.said.empty()) {
        EXPECT_EQ(shell.messages.back(), c.said);
      }
    }
  }
}

// Every kind of file that cannot be what the import reads is refused before
// any reader starts (a pipe with no writer would hold it forever), for
// every format; so is a file whose first bytes show another kind of file.
TEST_F(SurveyFiles, FilesThatAreNotWhatTheirNameSaysAreRefusedAtOnce) {
  const std::string spss = write("survey.sav", "SPSS", true);
  const std::string stata = write("survey.dta", "Stata", false);
  struct Case {
    std::string path;
    std::string said;  // after "The file \"PATH\" " or "Cannot read file \"PATH\": "
  };
  std::vector<Case> cases;
  for (const char* ext : {".csv", ".sav", ".zsav", ".por", ".dta"}) {
    const std::string fifo = dir.file(std::string("fifo") + ext), folder = dir.file(std::string("folder") + ext);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder);
    cases.push_back({fifo, "Is a pipe (FIFO), not a regular file"});
    cases.push_back({folder, "Is a directory"});
    cases.push_back({dir.write(std::string("empty") + ext, ""), "is empty."});
  }
  cases.push_back({"/dev/zero", "Is a character device, not a regular file"});
  cases.push_back({dir.file("missing.sav"), "No such file or directory"});
  const std::string zip = std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "[Content_Types].xml";
  cases.push_back({dir.write("book.csv", zip),
                   "is a zip archive (an Excel workbook, .xlsx, is one), not a CSV file; save it as CSV first."});
  cases.push_back({dir.write("spss.csv", test::readFile(spss)), "is an SPSS data file; name it .sav to import it."});
  cases.push_back({dir.write("stata.csv", test::readFile(stata)), "is a Stata data file; name it .dta to import it."});
  cases.push_back({dir.write("text.sav", SurveyCsv),
                   "is no SPSS data file (it does not start as one); a CSV file must be named .csv."});
  cases.push_back({dir.write("text.dta", SurveyCsv),
                   "is no Stata data file (it does not start as one); a CSV file must be named .csv."});
  cases.push_back({dir.write("stata.sav", test::readFile(stata)), "is a Stata data file; name it .dta to import it."});
  // No reader may start: one that did would say so.
  const std::string fake = dir.write("reader-started", "#!/bin/sh\necho started >&2\nexit 1\n");
  ASSERT_EQ(::chmod(fake.c_str(), 0755), 0);
  io::setSurveyReaderProgram(fake);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    shell.messages.clear();
    ws->NumCases = 9;
    const auto start = std::chrono::steady_clock::now();
    shell.openFiles.push_back(c.path);
    runCommand(ctx, [](Context& cx) {
      importClick(cx, {}, [](const SurveyFile&) { return std::optional(ImportOptions{}); });
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_FALSE(shell.messages.empty());
    const std::string& said = shell.messages.back();
    const bool system = c.said.find("Is a") == 0 || c.said.find("No such") == 0;
    EXPECT_EQ(said,
              system ? "Cannot read file \"" + c.path + "\": " + c.said : "The file \"" + c.path + "\" " + c.said);
    EXPECT_EQ(ws->NumCases, 9);
  }
  // The files named as they are still import.
  io::setSurveyReaderProgram("");
  for (const std::string& path : {spss, stata}) {
    SurveyFile file;
    runCommand(ctx, [&](Context&) { file = scanSurveyFile(path); });
    EXPECT_EQ(file.rows, 5) << path;
  }
}

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...: the command may hold blanks and parentheses.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && state != 'Z') out.push_back(std::stoi(name));
  }
  return out;
}

bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

// A program killed while its reader waits on a pipe takes the reader with
// it: the reader is gone at once, not left to wait for a writer forever.
TEST_F(SurveyFiles, TheReaderEndsWhenTheProgramDoes) {
  const std::string fifo = dir.file("slow.sav");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    try {
      io::runSurveyReader({"scan", fifo}, fifo, [](std::string_view) {});
    } catch (...) {
    }
    ::_exit(0);
  }
  pid_t reader = 0;
  for (int k = 0; k < 500 && reader == 0; ++k) {
    const auto kids = childrenOf(program);
    if (!kids.empty()) reader = kids.front();
    if (reader == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(reader, 0) << "the reader did not start";
  // Let it reach the pipe's open, where it waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(alive(reader));
  ::kill(program, SIGKILL);
  int st = 0;
  ASSERT_EQ(::waitpid(program, &st, 0), program);
  bool gone = false;
  for (int k = 0; k < 300 && !gone; ++k) {
    gone = !alive(reader);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the reader " << reader << " outlived the program";
  if (!gone) ::kill(reader, SIGKILL);
}

}  // namespace
