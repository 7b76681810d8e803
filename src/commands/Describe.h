#pragma once

#include <string>
#include <vector>

#include "commands/Context.h"
#include "core/SegmentTests.h"

namespace volmar {

// Caption of the description window.
inline constexpr const char* DescriptionCaption = "Segment description";

// A variable with at most this many distinct values is described as
// categories (a numeric one too); value-labelled and text variables always.
inline constexpr int MaxCategoryValues = 20;
// Most categories a table shows; a variable with more is listed, untested.
inline constexpr int MaxTableCategories = 200;
// Pairwise differences of means are marked at this Holm-adjusted p.
inline constexpr double PairLevel = 0.05;

// One cell of a description table: text, a number shown with `decimals`
// decimals, or a share shown as a percentage. `mark` follows a number where
// it is shown as text ("+", "++", "-", "--" for adjusted residuals beyond
// 1.96 and 2.58); `emphasis` is its strength (1 or 2), for workbooks.
struct DescriptionCell {
  enum class Kind { Empty, Text, Number, Percent };
  Kind kind = Kind::Empty;
  std::string text;
  double value = 0;
  int decimals = 0;
  std::string mark;
  int emphasis = 0;

  std::string shown() const;  // as the window and the CSV file show it
};
using DescriptionRows = std::vector<std::vector<DescriptionCell>>;

// One variable described over the segments.
struct DescribedVariable {
  std::string name;
  std::string label;
  bool categorical = false;
  // A variable the segments were formed from: its tests are descriptive
  // only (the segments were made to differ in it).
  bool formedSegments = false;
  std::vector<std::string> categories;  // categorical: the categories' texts
  CategoricalTest table;                // categorical
  NumericTest numbers;                  // numeric
  // The weight variable the figures and tests are weighted by, "" = none.
  std::string weightName;
  // Why it was not tabulated (too many categories), or "".
  std::string refusal;
  std::string summary;  // the line of the output list
  DescriptionRows rows;
};

// The segments of the data held described by variables.
struct SegmentDescription {
  int segments = 0;
  std::vector<int> sizes;  // cases per segment, 0-based
  // Weighted data: the weight variable and the segments' sums of weights.
  std::string weightName;
  std::vector<double> weightedSizes;  // 0-based
  std::vector<DescribedVariable> variables;
};

// The column letter of segment s (1-based): A..Z, then a..z, then "(53)", ...
std::string segmentLetter(int s);

// Describes the current segments (the labels of the last replication of the
// last training run, recall or refinement) by the variables named: the
// imported descriptors, or the data's own variables (marked as having
// formed the segments). No names: every descriptor. Weighted data
// (ws.Weighted) are described with their weights (CaseWeight for the data's
// variables, DataNames::weights for the descriptors): weighted counts,
// shares, means, SDs and medians, the Rao-Scott corrected chi-square and the
// design-based Wald F of equal means. Throws CommandError
// when there are no current segments, when they belong to earlier data,
// when a name is unknown, or when nothing is left to describe.
SegmentDescription describeSegments(const Context& ctx, const std::vector<std::string>& names);

// The summary sheet's rows: one per variable with its test; weighted, a
// last row saying by what and which tests.
DescriptionRows descriptionSummaryRows(const SegmentDescription& d);

// Every table as one CSV file: the summary, then each variable's table,
// a blank line between them (comma-separated, CR LF).
std::string descriptionCsvText(const SegmentDescription& d);
// The tables as an .xlsx workbook: a summary sheet, then a sheet per
// variable; numbers as numbers, percentages formatted as such.
std::string descriptionXlsxBytes(const SegmentDescription& d);

// Describes by the names (see describeSegments), lists each variable's
// summary line and returns the description.
SegmentDescription describeAndList(Context& ctx, const std::vector<std::string>& names);

// Analysis > "&Describe segments...": asks for the variables (blank: every
// descriptor), lists the summary lines and opens the description window.
void describeSegmentsClick(Context& ctx);

// The window's "&Save tables...": asks for the file (.csv or .xlsx) and
// writes the tables.
void saveDescriptionTables(Shell& shell, FileDialog& dialog, const SegmentDescription& d);

}  // namespace volmar
