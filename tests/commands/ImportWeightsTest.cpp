// File > Import with a survey weight: which rows the weight leaves out and
// how the report counts them, the weights the cases keep, the refusals that
// leave the data alone, the variables view's weight row, an SPSS file's own
// weight variable proposed (written by R haven, its weight index set by the
// test through ReadStat's writer), and File > Open leaving no weights.
#include <gtest/gtest.h>

#include <readstat.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "commands/Import.h"
#include "commands/OpenAndParameterize.h"
#include "commands/VariablesView.h"
#include "support/ImportFixture.h"
#include "support/RScript.h"
#include "support/ScriptedShell.h"
#include "support/TempDir.h"

using namespace volmar;
using volmar::test::ScriptedShell;
using volmar::test::TempDir;

namespace {

class ImportWeights : public test::ImportFixture {
 protected:
  bool importFile(const std::string& path, std::function<void(ImportOptions&)> choose) {
    return importPath(path, std::move(choose));
  }
  bool import(const std::string& csv, std::function<void(ImportOptions&)> choose) {
    return importPath(dir.write("survey.csv", csv), std::move(choose));
  }
};

bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

}  // namespace

TEST_F(ImportWeights, RowsWithoutAUsableWeightAreLeftOutAndCounted) {
  // Rows 2 (zero), 3 (negative), 4 (blank), 5 (the missing code 99) and 7
  // (a missing value, its weight fine) are left out.
  ASSERT_TRUE(import("id,q,wt\nA,1,2.5\nB,2,0\nC,3,-1\nD,4,\nE,5,99\nF,6,0.5\nG,,1\nH,8,1\n", [](ImportOptions& o) {
    o.variables = {"q"};
    o.id = "id";
    o.weight = "wt";
    o.missingCodes = {"99"};
  }));
  ASSERT_EQ(ws->NumCases, 3);
  EXPECT_TRUE(ws->Weighted);
  EXPECT_EQ(ws->CaseWeight[1], 2.5);
  EXPECT_EQ(ws->CaseWeight[2], 0.5);
  EXPECT_EQ(ws->CaseWeight[3], 1.0);
  EXPECT_EQ(ctx.names.weightName, "wt");
  ASSERT_EQ(ctx.names.weights.size(), 8u);
  const double expected[] = {2.5, NAN, NAN, NAN, NAN, 0.5, 1.0, 1.0};
  for (std::size_t r = 0; r < 8; ++r) {
    SCOPED_TRACE(r);
    if (std::isnan(expected[r]))
      EXPECT_TRUE(std::isnan(ctx.names.weights[r]));
    else
      EXPECT_EQ(ctx.names.weights[r], expected[r]);
  }
  ASSERT_FALSE(shell.messages.empty());
  const std::string& report = shell.messages.front();
  EXPECT_TRUE(has(report, "3 cases read, 5 left out for missing values (8 rows in the file).")) << report;
  EXPECT_TRUE(has(report, "Of the cases left out, 4 had a missing, zero or negative weight in 'wt'.")) << report;
  EXPECT_TRUE(has(report, "The data are weighted by 'wt' (sum of weights 4).")) << report;

  // The variables view ends in the weight's row, over every row of the
  // file like the others: row 7 lacks q but has a weight.
  const GridCells cells = variablesTableCells(ctx);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[2][0], "wt");
  EXPECT_EQ(cells[2][2], WeightRowType);
  EXPECT_EQ(cells[2][3], "4");
  EXPECT_EQ(cells[2][4], "4");
  EXPECT_EQ(cells[2][7], "0.5");
  EXPECT_EQ(cells[2][8], "2.5");

  // File > Open: plain numbers carry no weights, and the view shows none.
  shell.dataDialogs.push_back([](DataMatrixDialog& d) {
    d.edit2 = "1";
    return d.ok();
  });
  shell.openFiles.push_back(dir.write("plain.dat", "5\n6\n"));
  runCommand(ctx, open1Click);
  EXPECT_FALSE(ws->Weighted);
  EXPECT_EQ(ctx.names.weightName, "");
  EXPECT_EQ(variablesTableCells(ctx).size(), 2u);
}

TEST_F(ImportWeights, WithoutAWeightTheDataAreUnweighted) {
  ws->Weighted = true;  // from an import before
  ASSERT_TRUE(import("q,wt\n1,2\n2,3\n", [](ImportOptions& o) { o.variables = {"q", "wt"}; }));
  EXPECT_FALSE(ws->Weighted);
  EXPECT_EQ(ctx.names.weightName, "");
  EXPECT_FALSE(has(shell.messages.front(), "weight")) << shell.messages.front();
}

TEST_F(ImportWeights, RefusesAWeightItCannotUseAndChangesNothing) {
  struct Refusal {
    const char* name;
    std::string csv;
    std::function<void(ImportOptions&)> choose;
    std::string message;
  };
  const Refusal refusals[] = {
      {"a weight the file does not have", "q,wt\n1,1\n",
       [](ImportOptions& o) {
         o.variables = {"q"};
         o.weight = "w";
       },
       "The file has no variable 'w'."},
      {"a text weight", "q,wt\n1,high\n2,low\n",
       [](ImportOptions& o) {
         o.variables = {"q"};
         o.weight = "wt";
       },
       "The variable 'wt' holds text and cannot be the weight: survey weights are positive numbers."},
      {"the weight also chosen as data", "q,wt\n1,1\n",
       [](ImportOptions& o) {
         o.variables = {"q", "wt"};
         o.weight = "wt";
       },
       "'wt' is the weight and cannot also be a data variable.\r\nTake it out of the data, or choose no weight."},
      {"the ID as the weight", "id,q\n1,1\n",
       [](ImportOptions& o) {
         o.variables = {"q"};
         o.id = "id";
         o.weight = "id";
       },
       "'id' is the ID and cannot also be the weight."},
      {"no usable weight at all", "q,wt\n1,0\n2,-3\n",
       [](ImportOptions& o) {
         o.variables = {"q"};
         o.weight = "wt";
       },
       "No case is complete: every row lacks a value of the chosen variables.\r\nNothing was imported."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    shell.messages.clear();
    ws->NumCases = 2;
    ws->NumVars = 3;
    ws->Weighted = false;
    EXPECT_FALSE(import(r.csv, r.choose));
    ASSERT_FALSE(shell.messages.empty());
    EXPECT_EQ(shell.messages.back(), r.message);
    EXPECT_EQ(ws->NumCases, 2);
    EXPECT_FALSE(ws->Weighted);
    EXPECT_FALSE(ctx.names.imported);
  }
}

namespace {

// Sets the weight variable of an SPSS file (what SPSS's WEIGHT BY stores):
// R haven cannot, so the file haven wrote is written again through
// ReadStat's writer with every variable and value as read, and the weight
// index set.
struct SavCopy {
  std::vector<std::string> names;
  std::vector<std::vector<double>> rows;
};

int onVariable(int, readstat_variable_t* v, const char*, void* ctx) {
  static_cast<SavCopy*>(ctx)->names.emplace_back(readstat_variable_get_name(v));
  return READSTAT_HANDLER_OK;
}

int onValue(int obs, readstat_variable_t* v, readstat_value_t value, void* ctx) {
  auto& copy = *static_cast<SavCopy*>(ctx);
  if (static_cast<std::size_t>(obs) >= copy.rows.size()) copy.rows.resize(static_cast<std::size_t>(obs) + 1);
  auto& row = copy.rows[static_cast<std::size_t>(obs)];
  row.resize(copy.names.size(), NAN);
  if (!readstat_value_is_missing(value, v))
    row[static_cast<std::size_t>(readstat_variable_get_index(v))] = readstat_double_value(value);
  return READSTAT_HANDLER_OK;
}

ssize_t writeBytes(const void* data, size_t len, void* ctx) {
  return static_cast<ssize_t>(std::fwrite(data, 1, len, static_cast<std::FILE*>(ctx)));
}

std::string withWeightIndex(const std::string& from, const std::string& to, const std::string& weight) {
  SavCopy copy;
  readstat_parser_t* p = readstat_parser_init();
  readstat_set_variable_handler(p, onVariable);
  readstat_set_value_handler(p, onValue);
  const readstat_error_t read = readstat_parse_sav(p, from.c_str(), &copy);
  readstat_parser_free(p);
  if (read != READSTAT_OK) return std::string("ReadStat could not read haven's file: ") + readstat_error_message(read);
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) return "cannot write " + to;
  readstat_writer_t* w = readstat_writer_init();
  readstat_set_data_writer(w, writeBytes);
  std::vector<readstat_variable_t*> vars;
  for (const std::string& name : copy.names) {
    vars.push_back(readstat_add_variable(w, name.c_str(), READSTAT_TYPE_DOUBLE, 0));
    if (name == weight) readstat_writer_set_fweight_variable(w, vars.back());
  }
  readstat_error_t e = readstat_begin_writing_sav(w, out, static_cast<long>(copy.rows.size()));
  for (const auto& row : copy.rows) {
    if (e != READSTAT_OK) break;
    e = readstat_begin_row(w);
    for (std::size_t k = 0; k < vars.size() && e == READSTAT_OK; ++k)
      e = std::isnan(row[k]) ? readstat_insert_missing_value(w, vars[k])
                             : readstat_insert_double_value(w, vars[k], row[k]);
    if (e == READSTAT_OK) e = readstat_end_row(w);
  }
  if (e == READSTAT_OK) e = readstat_end_writing(w);
  readstat_writer_free(w);
  std::fclose(out);
  return e == READSTAT_OK ? "" : std::string("ReadStat could not write: ") + readstat_error_message(e);
}

}  // namespace

TEST_F(ImportWeights, AnSpssFileProposesItsOwnWeightVariable) {
  volmar::test::runR(dir, R"(
d <- data.frame(q1 = c(1, 2, 3, 4), q2 = c(2, 2, 5, 1), pw = c(1.5, 0, 2, NA))
write_sav(d, "haven.sav")
cat("written\n")
)");
  const std::string error = withWeightIndex(dir.file("haven.sav"), dir.file("weighted.sav"), "pw");
  ASSERT_EQ(error, "");
  ASSERT_TRUE(importFile(dir.file("weighted.sav"), [](ImportOptions& o) {
    o.variables = {"q1", "q2"};
    o.weight = "pw";
  }));
  ASSERT_TRUE(scanned.has_value());
  EXPECT_EQ(scanned->weightVariable, "pw");
  // The weight proposed is left out of the default choice of data.
  EXPECT_EQ(defaultImportVariables(*scanned, "", {}, scanned->weightVariable), (std::vector<std::string>{"q1", "q2"}));
  ASSERT_EQ(ws->NumCases, 2);
  EXPECT_EQ(ws->CaseWeight[1], 1.5);
  EXPECT_EQ(ws->CaseWeight[2], 2.0);
  EXPECT_TRUE(has(shell.messages.front(), "Of the cases left out, 2 had a missing, zero or negative weight in 'pw'."))
      << shell.messages.front();

  // haven's own file names no weight variable.
  ASSERT_TRUE(importFile(dir.file("haven.sav"), [](ImportOptions& o) { o.variables = {"q1"}; }));
  EXPECT_EQ(scanned->weightVariable, "");
  EXPECT_FALSE(ws->Weighted);
}
