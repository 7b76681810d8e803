// File > Import of CSV files: the file's shapes (quotes, byte order mark,
// line ends, separators, decimal commas), missing values, the choice of
// variables, IDs, the layouts and the refusals that leave the data alone.
#include <gtest/gtest.h>

#include <functional>

#include "commands/OpenAndParameterize.h"
#include "commands/Import.h"
#include "commands/SegmentsFiles.h"
#include "commands/VariablesView.h"
#include "support/ImportFixture.h"
#include "support/ScriptedShell.h"
#include "support/TempDir.h"

using namespace volmar;
using volmar::test::ScriptedShell;
using volmar::test::TempDir;

namespace {

// `ImportFixture` supplies `ws`, `shell`, `ctx`, `dir`, `importPath` and `scanned`, which holds
// the scan of the last file imported.
class Import : public test::ImportFixture {
 protected:
  // Imports `csv` with the options the chooser gives (the dialog's default
  // choice when it gives none); true when the command ran to its end.
  bool import(const std::string& csv, std::function<void(ImportOptions&)> choose = {}, CsvFormat format = {}) {
    // Every call rewrites survey.csv, so each import reads only the text it was given.
    return importPath(dir.write("survey.csv", csv), std::move(choose), format, true);
  }

  // The workspace holds 2 cases of 3 variables from an earlier file.
  void holdEarlierData() {
    // Sets the counts and a marker value directly, without a file. A refusal must leave all three
    // as they are.
    ws->NumCases = 2;
    ws->NumVars = 3;
    ws->DataMatrix(1, 1) = 42;
  }
  void expectEarlierDataKept() {
    EXPECT_EQ(ws->NumCases, 2);
    EXPECT_EQ(ws->NumVars, 3);
    EXPECT_EQ(ws->DataMatrix(1, 1), 42.0f);
    // A refused import must neither mark the names as imported nor enable parameterizing.
    EXPECT_FALSE(ctx.names.imported);
    EXPECT_FALSE(shell.enabled(MenuItem::Parameterize1));
  }

  // Reads case `c` (1-based) across every variable held, in the order the variables were chosen.
  std::vector<float> row(int c) const {
    std::vector<float> r;
    for (int v = 1; v <= ws->NumVars; ++v) r.push_back(ws->DataMatrix(c, v));
    return r;
  }
};

bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// One CSV shape. `variables` are chosen in the given order, `rows` are the values expected per
// case, and `ids` are the ID column's texts.
struct ShapeCase {
  const char* name;
  std::string csv;
  std::vector<std::string> variables;  // chosen; the ID is "id"
  std::vector<std::vector<float>> rows;
  std::vector<std::string> ids;
};

}  // namespace

TEST_F(Import, ReadsEveryShapeOfCsvFile) {
  // Several cases are worth tracing. In the first, "" inside quotes is one quote, and the quoted
  // line break stays in the name, so there are 2 cases. "2,b" stays one ID. In the decimal-comma
  // case, "-2,25" reads as -2.25 and "1e2" as 100. In the tab case, q2 is chosen before q1, so
  // each row is {q2, q1} = {7, 0.5}. In the trailing-separator case, q1 is blank in row 1, but
  // only q2 is chosen, so the row is kept.
  const ShapeCase cases[] = {
      {"quoted separators, quotes and a line break",
       "id,name,q1\n1,\"Smith, \"\"Jo\"\"\nLondon\",2.5\n\"2,b\",x,3\n",
       {"q1"},
       {{2.5f}, {3.0f}},
       {"1", "2,b"}},
      {"byte order mark and CR LF",
       "\xEF\xBB\xBFid,q1,q2\r\n1,2,3\r\n2,4,5\r\n",
       {"q1", "q2"},
       {{2, 3}, {4, 5}},
       {"1", "2"}},
      {"semicolon with decimal commas",
       "id;q1;q2\n10;1,5;-2,25\n11;3;1e2\n",
       {"q1", "q2"},
       {{1.5f, -2.25f}, {3, 100}},
       {"10", "11"}},
      {"tab with decimal commas and blanks around numbers",
       "id\tq1\tq2\nA\t 0,5 \t7\nB\t1\t2\n",
       {"q2", "q1"},
       {{7, 0.5f}, {2, 1}},
       {"A", "B"}},
      {"empty lines and a last line without its end", "id,q1\n\n1,2\n\r\n2,3", {"q1"}, {{2}, {3}}, {"1", "2"}},
      {"a quoted field whose middle line has no quote",
       "id,name,q1\n1,\"a\nplain,line\nb\",2\n2,x,3\n",
       {"q1"},
       {{2}, {3}},
       {"1", "2"}},
      {"carriage returns alone as line ends", "id,q1\r1,2\r2,3\r", {"q1"}, {{2}, {3}}, {"1", "2"}},
      {"empty fields and a separator at the end", "id;q1;q2;\n1;;2;\n2;3;4;\n", {"q2"}, {{2}, {4}}, {"1", "2"}},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    shell.messages.clear();
    // Segments of the data before are not those of the new data.
    shell.enableMenu(MenuItem::Segmentprofiles1, true);
    shell.enableMenu(MenuItem::Segmentdescription1, true);
    ASSERT_TRUE(import(c.csv, [&](ImportOptions& o) {
      o.variables = c.variables;
      o.id = "id";
    })) << (shell.messages.empty() ? "" : shell.messages.back());
    ASSERT_EQ(ws->NumCases, static_cast<int>(c.rows.size()));
    for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(row(static_cast<int>(r) + 1), c.rows[r]);
    EXPECT_EQ(ctx.names.ids, c.ids);
    EXPECT_EQ(ctx.names.variables, c.variables);
    EXPECT_EQ(ctx.names.idName, "id");
    EXPECT_FALSE(shell.enabled(MenuItem::Segmentprofiles1));
    EXPECT_FALSE(shell.enabled(MenuItem::Segmentdescription1));
  }
}

TEST_F(Import, ListsTheVariablesWithTypesAndMissingCounts) {
  ASSERT_TRUE(
      import("id;name;q1;q2\n1;Ann;1,5;NA\n2;Bob;;3\n3;\"Cy\";2;4\n", [](ImportOptions& o) { o.variables = {"q2"}; }));
  ASSERT_TRUE(scanned);
  EXPECT_EQ(scanned->separator, ';');
  EXPECT_TRUE(scanned->decimalComma);
  EXPECT_EQ(scanned->rows, 3);
  ASSERT_EQ(scanned->variables.size(), 4u);
  const SurveyVariable& name = scanned->variables[1];
  EXPECT_FALSE(name.numeric);
  EXPECT_EQ(name.firstTextLine, 2);
  EXPECT_EQ(name.firstText, "Ann");
  EXPECT_TRUE(scanned->variables[2].numeric);
  EXPECT_EQ(scanned->variables[2].missing, 1);
  EXPECT_EQ(scanned->variables[3].missing, 1);
  EXPECT_EQ(defaultImportVariables(*scanned, "id"), (std::vector<std::string>{"q1", "q2"}));
}

TEST_F(Import, LeavesOutCasesWithMissingValuesAndKeepsTheirPlace) {
  // Tracing the rows: row 102 lacks a; row 103 has 99 and -9; row 105 has "." and -9. So only rows
  // 101 and 104 are cases, and `caseOfRow` maps file rows to cases as {1,0,0,2,0}. The missing
  // counts are a 2 (blank and "."), c 2, b 1, listed from most to fewest.
  ASSERT_TRUE(import("resp,a,b,c\n101,1,2,3\n102,,2,3\n103,1,99,-9\n104,4,5,6\n105,.,5,-9\n", [](ImportOptions& o) {
    o.variables = {"a", "b", "c"};
    o.id = "resp";
    o.missingCodes = {"99", "-9", "."};
  }));
  EXPECT_EQ(ws->NumCases, 2);
  EXPECT_EQ(row(2), (std::vector<float>{4, 5, 6}));
  EXPECT_EQ(ctx.names.caseOfRow, (std::vector<int>{1, 0, 0, 2, 0}));
  ASSERT_FALSE(shell.messages.empty());
  EXPECT_EQ(shell.messages[0],
            "2 cases read, 3 left out for missing values (5 rows in the file).\r\n"
            "Missing most often: a (2), c (2), b (1).");
  EXPECT_TRUE(shell.enabled(MenuItem::Parameterize1));
  EXPECT_EQ(shell.status(), "Done.");
}

TEST_F(Import, ChoosesAHundredOfThreeHundredVariables) {
  std::string csv;
  // 300 columns named v1 to v300. Each value is row*1000 + column number, so every value shows
  // where it came from.
  for (int v = 1; v <= 300; ++v) csv += (v > 1 ? "," : "") + std::string("v") + std::to_string(v);
  csv += "\n";
  for (int r = 1; r <= 3; ++r) {
    for (int v = 1; v <= 300; ++v) csv += (v > 1 ? "," : "") + std::to_string(r * 1000 + v);
    csv += "\n";
  }
  ASSERT_TRUE(import(csv, [](ImportOptions& o) {
    o.variables.clear();
    // v300 down to v102 in steps of 2 gives 100 names. Column 1 is v300, so case 3 holds 3300
    // there; column 100 is v102, giving 3102.
    for (int v = 300; v > 100; v -= 2) o.variables.push_back("v" + std::to_string(v));
  }));
  EXPECT_EQ(ws->NumVars, 100);
  EXPECT_EQ(ws->DataMatrix(3, 1), 3300.0f);
  EXPECT_EQ(ws->DataMatrix(3, 100), 3102.0f);
  EXPECT_EQ(ctx.names.variable(100), "v102");
  // Without a choice the dialog offers the first hundred.
  EXPECT_EQ(defaultImportVariables(*scanned, "").size(), 100u);
}

TEST_F(Import, WarnsOfRepeatedAndMissingIds) {
  // A repeated ID and a blank ID are warned of but not refused, so all four rows are cases. The
  // first message is the read report; the two warnings follow it.
  ASSERT_TRUE(import("id,q\nA,1\nB,2\nA,3\n,4\n", [](ImportOptions& o) {
    o.variables = {"q"};
    o.id = "id";
  }));
  EXPECT_EQ(ws->NumCases, 4);
  ASSERT_EQ(shell.messages.size(), 3u);
  EXPECT_EQ(shell.messages[1],
            "The ID 'A' of line 4 repeats that of line 2.\r\n"
            "1 row repeats an earlier ID: segments cannot be merged back by 'id' alone.");
  EXPECT_EQ(shell.messages[2], "1 row has no ID (the first on line 5).");
}

TEST_F(Import, WithoutAnIdTheRowNumberIsTheId) {
  // Blank lines are skipped and not counted, so the three value rows get row IDs "1" to "3". The
  // missing code "2" leaves out the second row, giving a `caseOfRow` of {1,0,2}.
  ASSERT_TRUE(import("q\n1\n\n\n2\n3\n", [](ImportOptions& o) { o.missingCodes = {"2"}; }));
  EXPECT_EQ(ctx.names.idHeading(), "row");
  EXPECT_EQ(ctx.names.ids, (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(ctx.names.caseOfRow, (std::vector<int>{1, 0, 2}));
}

TEST_F(Import, RefusesWhatItCannotReadAndChangesNothing) {
  std::string tooMany = "q\n";
  // One row more than `MaxCases` is allowed, which the expected message gives as 30001 against at
  // most 30000.
  for (int i = 0; i <= MaxCases; ++i) tooMany += "1\n";
  struct Refusal {
    const char* name;
    std::string csv;
    std::function<void(ImportOptions&)> choose;
    std::string message;
  };
  const Refusal refusals[] = {
      {"a ragged row", "a,b\n1,2\n3\n", {}, "Line 3 has 1 fields; the header line has 2.\r\nNothing was imported."},
      {"a text value", "id,a\n1,2\n2,two\n", [](ImportOptions& o) { o.variables = {"a"}; },
       "Line 3: 'two' in the variable 'a' is neither a number nor a missing code.\r\nNothing was imported."},
      {"a string variable chosen", "name,a\nAnn,2\n", [](ImportOptions& o) { o.variables = {"name"}; },
       "Line 2: 'Ann' in the variable 'name' is neither a number nor a missing code.\r\nNothing was imported."},
      {"a header only",
       "a,b\r\n",
       {},
       "The file holds no data.\r\nImport a file with a header line and at least one row of values."},
      {"every case missing",
       "a,b\n1,\n,2\n",
       {},
       "No case is complete: every row lacks a value of the chosen variables.\r\nNothing was imported."},
      {"more complete cases than the limit",
       tooMany,
       {},
       "The file holds 30001 complete cases; at most 30000 can be imported.\r\nNothing was imported. Cut the file "
       "into parts of at most 30000 cases (for example by region or wave) and import them one by one."},
      {"an unknown variable", "a\n1\n", [](ImportOptions& o) { o.variables = {"b"}; }, "The file has no variable 'b'."},
      {"the ID as data", "a\n1\n", [](ImportOptions& o) { o.id = "a"; },
       "'a' is the ID and cannot also be a data variable."},
      {"a subsample number out of range", "g,a\n1,1\n21,2\n",
       [](ImportOptions& o) {
         o.variables = {"a"};
         o.subsamples = "g";
       },
       "Line 3: '21' in the variable 'g' is no subsample number; subsample numbers must be whole numbers "
       "from 1 to 20.\r\nNothing was imported."},
      {"an open quote",
       "a\n\"1\n2\n",
       {},
       "Line 2 is not valid CSV: a field in quotes is not closed before the end of the file"},
      {"a number too large",
       "a\n1e39\n",
       {},
       "Line 2: '1e39' in the variable 'a' is out of range.\r\nNothing was imported."},
  };
  // Before each refusal, earlier data are placed in the workspace. After it, they must still be
  // there untouched, and the last message must be exactly the refusal.
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    shell.messages.clear();
    holdEarlierData();
    EXPECT_FALSE(import(r.csv, r.choose));
    ASSERT_FALSE(shell.messages.empty());
    EXPECT_EQ(shell.messages.back(), r.message);
    expectEarlierDataKept();
  }
}

TEST_F(Import, TakesSubsamplesFromAVariable) {
  // Row 2 lacks its wave, so it is left out like a row missing a data value. Rows 1 and 3 keep
  // their waves 2 and 1 as subsamples 1 and 2.
  ASSERT_TRUE(import("id,wave,a\n1,2,5\n2,,6\n3,1,7\n", [](ImportOptions& o) {
    o.variables = {"a"};
    o.id = "id";
    o.subsamples = "wave";
  }));
  EXPECT_TRUE(ws->KSamples);
  EXPECT_FALSE(ws->KBlocks);
  EXPECT_EQ(ws->BlockSize, 1);
  EXPECT_EQ(ws->NumCases, 2);
  EXPECT_EQ(ws->SubsampleOf[1], 2);
  EXPECT_EQ(ws->SubsampleOf[2], 1);
}

TEST_F(Import, TakesTheKBlocksLayout) {
  ASSERT_TRUE(import("a\n1\n2\n3\n4\n", [](ImportOptions& o) {
    o.kBlocks = true;
    o.blockSize = 2;
    o.caseFirst = false;
  }));
  EXPECT_TRUE(ws->KBlocks);
  EXPECT_FALSE(ws->KSamples);
  EXPECT_EQ(ws->BlockSize, 2);
  EXPECT_FALSE(ws->CaseFirst);
}

// A respondent missing a value in one block is left out with every block,
// so the rows kept still belong to the respondents and blocks of the layout.
TEST_F(Import, KBlocksLeaveOutWholeRespondents) {
  // `kept` holds the values of a for the cases kept. `caseOfRow` maps each file row to its case,
  // with 0 meaning the row was left out.
  struct Case {
    const char* name;
    const char* csv;
    bool caseFirst;
    std::vector<float> kept;  // the values of a, case by case
    std::vector<int> caseOfRow;
  };
  // Respondent 2's two rows go, even though only one lacks b. Case first, that means rows 3 and 4;
  // block first, rows 2 and 5. Both give 4 cases of 6 rows.
  const Case cases[] = {
      // Respondents 1 (rows 1-2), 2 (rows 3-4), 3 (rows 5-6); respondent 2
      // lacks b in block 2.
      {"measurements within cases",
       "a,b\n11,1\n12,1\n21,1\n22,\n31,1\n32,1\n",
       true,
       {11, 12, 31, 32},
       {1, 2, 0, 0, 3, 4}},
      // Block 1 of respondents 1-3, then their block 2; respondent 2 lacks b
      // in block 1.
      {"cases within measurements",
       "a,b\n11,1\n21,\n31,1\n12,1\n22,1\n32,1\n",
       false,
       {11, 31, 12, 32},
       {1, 0, 2, 3, 0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    shell.messages.clear();
    ASSERT_TRUE(import(c.csv, [&](ImportOptions& o) {
      o.kBlocks = true;
      o.blockSize = 2;
      o.caseFirst = c.caseFirst;
    })) << shell.messages.back();
    EXPECT_EQ(ws->NumCases, 4);
    for (std::size_t i = 0; i < c.kept.size(); ++i)
      EXPECT_EQ(ws->DataMatrix(static_cast<int>(i) + 1, 1), c.kept[i]) << i;
    EXPECT_EQ(ctx.names.caseOfRow, c.caseOfRow);
    EXPECT_EQ(shell.messages.front(),
              "4 cases read, 2 left out for missing values (6 rows in the file).\r\nMissing most often: b (1).\r\n"
              "Blocks of 2: 1 respondent with a missing value was left out with all their rows.");
  }
  // Rows that are no whole number of blocks cannot be kept in line.
  holdEarlierData();
  shell.messages.clear();
  // Three rows with a block size of 2 leave a part-block, so rows cannot be matched to respondents
  // and the import is refused.
  EXPECT_FALSE(import("a,b\n1,1\n2,\n3,1\n", [](ImportOptions& o) {
    o.kBlocks = true;
    o.blockSize = 2;
  }));
  EXPECT_EQ(shell.messages.back(),
            "The file's 3 rows are no whole number of blocks of 2, so the respondents with missing values cannot be "
            "left out with all their rows.\r\nNothing was imported.");
  EXPECT_EQ(ws->NumCases, 2);
  EXPECT_EQ(ws->NumVars, 3);
  EXPECT_EQ(ws->DataMatrix(1, 1), 42.0f);
}

TEST_F(Import, TheSeparatorAndDecimalMarkCanBeGiven) {
  // Detected from the header, ";" would split this file; told "," it keeps
  // "a;b" as one name.
  ASSERT_TRUE(import("\"a;b\",c\n1,2\n", [](ImportOptions& o) { o.variables = {"a;b", "c"}; }, {',', {}}));
  EXPECT_EQ(row(1), (std::vector<float>{1, 2}));
  // A decimal point only: "1,5" is no number then.
  holdEarlierData();
  shell.messages.clear();
  EXPECT_FALSE(import("a;b\n1,5;2\n", [](ImportOptions& o) { o.variables = {"a", "b"}; }, {';', false}));
  EXPECT_TRUE(has(shell.messages.back(), "'1,5' in the variable 'a' has a comma, but the decimal mark is the point"));
}

TEST_F(Import, OpenLeavesNoNames) {
  ASSERT_TRUE(import("id,q\nA,1\n", [](ImportOptions& o) {
    o.variables = {"q"};
    o.id = "id";
  }));
  EXPECT_TRUE(ctx.names.imported);
  // Opening a plain file afterwards must drop the imported names: variables are named by number
  // again, and the ID heading is "case".
  shell.dataDialogs.push_back([](DataMatrixDialog& d) {
    d.edit2 = "1";
    return d.ok();
  });
  shell.openFiles.push_back(dir.write("plain.dat", "5\n6\n"));
  runCommand(ctx, open1Click);
  EXPECT_FALSE(ctx.names.imported);
  EXPECT_EQ(ctx.names.variable(1), "1");
  EXPECT_EQ(ctx.names.idHeading(), "case");
}

TEST_F(Import, SegmentsFileHasOneRowPerRowOfTheFile) {
  // Row B lacks q and is no case, yet the segments file keeps a row for it with empty segments.
  // ClassLabels row 2 is case 2, which is row C. The ID "A,1" is quoted again on output.
  ASSERT_TRUE(import("id,q\n\"A,1\",1\nB,\nC,3\n", [](ImportOptions& o) {
    o.variables = {"q"};
    o.id = "id";
  }));
  ws->LabelsPrototypes = 3;
  ws->LabelsReplications = 2;
  ws->NumReplications = 2;
  ws->ClassLabels(1, 1) = 2;
  ws->ClassLabels(1, 2) = 3;
  ws->ClassLabels(2, 1) = 1;
  ws->ClassLabels(2, 2) = 1;
  EXPECT_EQ(segmentsCsvText(ctx), "id,segment_r1,segment_r2\r\n\"A,1\",2,3\r\nB,,\r\nC,1,1\r\n");
  // With one replication, the header has a single "segment" column instead of one per replication.
  ws->LabelsReplications = 1;
  EXPECT_EQ(segmentsCsvText(ctx), "id,segment\r\n\"A,1\",2\r\nB,\r\nC,1\r\n");
  // The save command checks this flag; without it, the command refuses, as the next test shows.
  ctx.names.labelledHere = true;  // as a training run on these data leaves it

  const std::string path = dir.file("seg.csv");
  shell.saveFiles.push_back(path);
  runCommand(ctx, saveSegmentsClick);
  EXPECT_EQ(test::readFile(path), "id,segment\r\n\"A,1\",2\r\nB,\r\nC,1\r\n");
  EXPECT_EQ(shell.messages.back(), "Segments with IDs written.");
}

TEST_F(Import, NoSegmentsBeforeATrainingRun) {
  ASSERT_TRUE(import("q\n1\n"));
  runCommand(ctx, saveSegmentsClick);
  EXPECT_EQ(shell.messages.back(), "There are no segments to save yet.\r\nTrain (or recall) on the data first.");
  EXPECT_TRUE(shell.saveDialogsShown.empty());
}

namespace {

// One exported file and what the import must make of it: the data's names
// and rows, or the refusal; and a line the report (or refusal) holds.
struct ExportCase {
  // `format` is passed to the import. An empty `names` means the file must be refused, and `says`
  // is text the first message must contain (an empty string always matches).
  const char* name;
  std::string csv;
  CsvFormat format;
  std::vector<std::string> names;  // empty: refused
  std::vector<std::vector<float>> rows;
  std::string says;
};

// Builds a `CsvFormat` with only the encoding and the thousands mark set, leaving the other fields
// at their defaults.
CsvFormat with(io::TextEncoding encoding, char thousands = 0) {
  CsvFormat f;
  f.encoding = encoding;
  f.thousands = thousands;
  return f;
}

}  // namespace

TEST_F(Import, ReadsSpreadsheetExportsAsTheyMeanOrRefusesThem) {
  const auto none = io::TextEncoding::Detect;
  // Each source byte is followed by a zero byte. That is UTF-16LE for code points below 256, so
  // the bytes F6 and DF become ö and ß, and the expected name is their UTF-8 form.
  const std::string utf16 = [] {
    // "a\tb\n1\t2\n" as UTF-16LE with its byte order mark (Excel's "Unicode text").
    std::string s = "\xFF\xFE";
    for (char c : std::string("Gr\xF6\xDF"
                              "e\tb\n1\t2\n"))
      s += {c, '\0'};
    return s;
  }();
  // Some cases traced through the import. With the decimal comma, "1.234" is refused; with
  // thousands=point, "1.234,5" reads as 1234.5, but "12.34" does not group three digits and is
  // refused. In the megabyte case, 1.2 million empty lines come before the byte 0x80, and s holds
  // text, so only q and r are chosen. The trailing empty columns are dropped, and repeated or
  // empty names get a suffix or a column number.
  const ExportCase cases[] = {
      {"a thousands point is refused with its line, not read as a decimal point",
       "a;b\n1,5;1\n1.234;2\n",
       {},
       {},
       {},
       "Line 3: '1.234' in the variable 'a' has a point, but the decimal mark is "
       "the comma; if points group thousands, import with thousands=point."},
      {"thousands=point reads it",
       "a;b\n1,5;1\n1.234,5;2\n",
       with(none, '.'),
       {"a", "b"},
       {{1.5f, 1}, {1234.5f, 2}},
       ""},
      {"thousands=point refuses points that do not group thousands",
       "a;b\n12.34;1\n",
       with(none, '.'),
       {},
       {},
       "has a point that does not group thousands"},
      {"thousands=comma with the decimal point",
       "a,b\n\"1,234.5\",1\n7,2\n",
       with(none, ','),
       {"a", "b"},
       {{1234.5f, 1}, {7, 2}},
       ""},
      {"a header with more commas than semicolons is split on the semicolon",
       "Frage A, Teil 1;Frage B, Teil 2;x\n1,5;2;3\n2,5;3;4\n",
       {},
       {"Frage A, Teil 1", "Frage B, Teil 2", "x"},
       {{1.5f, 2, 3}, {2.5f, 3, 4}},
       ""},
      {"Windows-1252 is detected and said",
       "Gr\xF6\xDF"
       "e;Stra\xDF"
       "e\n1;2\n",
       {},
       {"Gr\xC3\xB6\xC3\x9F"
        "e",
        "Stra\xC3\x9F"
        "e"},
       {{1, 2}},
       "The file is not UTF-8 text: it was read as Windows-1252"},
      {"Windows-1252 bytes beyond the first megabyte",
       "q;r;s\n" + std::string(1200000, '\n') + "1;2;x\n2;3;\x80\n",
       {},
       {"q", "r"},
       {{1, 2}, {2, 3}},
       "read as Windows-1252"},
      {"encoding=utf-8 refuses what is not UTF-8",
       "Gr\xF6\xDF"
       "e;b\n1;2\n",
       with(io::TextEncoding::Utf8),
       {},
       {},
       "Line 1 is not UTF-8 text."},
      {"latin1 asked for", "caf\xE9;b\n1;2\n", with(io::TextEncoding::Latin1), {"caf\xC3\xA9", "b"}, {{1, 2}}, ""},
      {"UTF-16 with its byte order mark",
       utf16,
       {},
       {"Gr\xC3\xB6\xC3\x9F"
        "e",
        "b"},
       {{1, 2}},
       "The file is UTF-16LE text."},
      {"empty columns at the end are no variables",
       "a,b,,\n1,2,,\n3,4,,\n",
       {},
       {"a", "b"},
       {{1, 2}, {3, 4}},
       "2 columns without a name or a value at the end of the lines were left out."},
      {"repeated and empty names are made unique and said",
       "a,a,,b\n1,2,3,4\n",
       {},
       {"a", "a_2", "column3", "b"},
       {{1, 2, 3, 4}},
       "Column 2 repeats the name 'a': it is called 'a_2'."},
      {"a name over two lines becomes one line",
       "a,\"we\r\night\"\n1,2\n",
       {},
       {"a", "we  ight"},
       {{1, 2}},
       "Column 2's name runs over more than one line: it is called 'we  ight'."},
  };
  for (const ExportCase& c : cases) {
    SCOPED_TRACE(c.name);
    shell.messages.clear();
    // A refusal must come from the values, not from the default choice.
    const bool read = import(
        c.csv,
        [&](ImportOptions& o) {
          // Refused files still name a and b, so a refusal can come only from the values, not from
          // an empty or default choice.
          o.variables = c.names.empty() ? std::vector<std::string>{"a", "b"} : c.names;
        },
        c.format);
    // The report or refusal is checked in the first message.
    const std::string said = shell.messages.empty() ? "" : shell.messages.front();
    if (c.names.empty()) {
      EXPECT_FALSE(read) << said;
      EXPECT_TRUE(has(said, c.says)) << said;
      continue;
    }
    ASSERT_TRUE(read) << said;
    EXPECT_EQ(ctx.names.variables, c.names) << said;
    ASSERT_EQ(ws->NumCases, static_cast<int>(c.rows.size())) << said;
    for (std::size_t r = 0; r < c.rows.size(); ++r) EXPECT_EQ(row(static_cast<int>(r) + 1), c.rows[r]);
    EXPECT_TRUE(has(said, c.says)) << said;
  }
}

TEST_F(Import, TheDefaultChoiceCountsMissingCodesAndSaysWhatItLeavesOut) {
  // Tracing the columns: q1 is numeric; q2 holds "DK" and q3 holds "#N/A" unless these are codes;
  // note is text; empty has no values at all.
  ASSERT_TRUE(import("id,q1,q2,q3,note,empty\n1,1,DK,5,fine,\n2,2,3,#N/A,ok,\n3,3,4,6,so,\n",
                     [](ImportOptions& o) { o.variables = {"q1"}; }));
  const SurveyFile file = *scanned;
  // Without codes the text columns are left out, each named with its reason.
  DefaultChoice plain = defaultImportChoice(file, "id", "", {});
  EXPECT_EQ(plain.variables, (std::vector<std::string>{"q1"}));
  EXPECT_EQ(plain.notes,
            (std::vector<std::string>{
                "Left out: 'q2' holds text ('DK' on line 2).", "Left out: 'q3' holds text ('#N/A' on line 3).",
                "Left out: 'note' holds text ('fine' on line 2).", "Left out: 'empty' has no values."}));
  // Declared codes make them numeric; the notes go with the import's report.
  DefaultChoice coded = defaultImportChoice(file, "id", "", {"DK", "#N/A"});
  // Once "DK" and "#N/A" are declared as missing codes, q2 and q3 count as numeric; note and empty
  // stay out. In the import, only row 3 is complete, so there is 1 case.
  EXPECT_EQ(coded.variables, (std::vector<std::string>{"q1", "q2", "q3"}));
  shell.messages.clear();
  ASSERT_TRUE(import("id,q1,q2,q3,note,empty\n1,1,DK,5,fine,\n2,2,3,#N/A,ok,\n3,3,4,6,so,\n", [&](ImportOptions& o) {
    o.id = "id";
    o.missingCodes = {"DK", "#N/A"};
    o.variables = coded.variables;
    o.notes = coded.notes;
  }));
  EXPECT_EQ(ws->NumCases, 1);
  EXPECT_TRUE(has(shell.messages.front(), "Left out: 'note' holds text ('fine' on line 2).")) << shell.messages.front();
  // More candidates than can be imported: no silent first hundred.
  std::string header = "v1", values = "1";
  // 320 numeric candidates exceed the limit of 100, so the default choice refuses instead of
  // taking the first hundred.
  for (int v = 2; v <= 320; ++v) {
    header += ",v" + std::to_string(v);
    values += ",1";
  }
  ASSERT_TRUE(import(header + "\n" + values + "\n", [](ImportOptions& o) { o.variables = {"v1"}; }));
  const DefaultChoice many = defaultImportChoice(*scanned, "", "", {});
  EXPECT_EQ(many.refusal,
            "The file has 320 variables that can be data; at most 100 can be imported.\r\n"
            "Name the ones to import with vars=NAME,NAME,...");
}

TEST_F(Import, TheVariablesViewCountsEveryRowOfTheFile) {
  // q2's missing code and blank cells count as missing; the incomplete
  // row's values still count for the other variable.
  ASSERT_TRUE(import("id,q1,q2\n1,2,-9\n2,4,1.5\n3,9,2.5\n4,,3\n", [](ImportOptions& o) {
    o.id = "id";
    o.variables = {"q1", "q2"};
    o.missingCodes = {"-9"};
  }));
  ASSERT_EQ(ws->NumCases, 2);
  runCommand(ctx, variables1Click);
  ASSERT_EQ(shell.variablesTables.size(), 1u);
  const GridCells& t = shell.variablesTables[0];
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], (std::vector<std::string>{"name", "label", "type", "valid", "missing", "mean", "SD", "minimum",
                                            "maximum", "value labels"}));
  // q1: 2, 4, 9: mean 5, SD sqrt(13) = 3.60555; q2: 1.5, 2.5, 3: mean 2.33333, SD 0.763763.
  EXPECT_EQ(t[1], (std::vector<std::string>{"q1", "", "number", "3", "1", "5", "3.60555", "2", "9", "0"}));
  EXPECT_EQ(t[2], (std::vector<std::string>{"q2", "", "number", "3", "1", "2.33333", "0.763763", "1.5", "3", "0"}));
  const std::string csv = variablesCsvText(t);
  EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
            "name,label,type,valid,missing,mean,SD,minimum,maximum,value labels\r\n");
  // Opened data: computed from the data held, names "1", "2".
  shell.dataDialogs.push_back([](DataMatrixDialog& d) {
    d.edit2 = "2";
    return d.ok();
  });
  // Two cases of two variables: the second holds 10 and 30, so its mean is 20 and its SD is
  // sqrt(200) = 14.1421 (n - 1 in the divisor).
  shell.openFiles.push_back(dir.write("plain.dat", "1 10\n3 30\n"));
  runCommand(ctx, open1Click);
  runCommand(ctx, variables1Click);
  ASSERT_EQ(shell.variablesTables.size(), 2u);
  EXPECT_EQ(shell.variablesTables[1][2],
            (std::vector<std::string>{"2", "", "number", "2", "0", "20", "14.1421", "10", "30", "0"}));
}
