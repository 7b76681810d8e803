/*
 * Describes the segments of the current class labels by other variables. describeSegments builds a
 * Column for each requested name, holding a segment, a value and optionally a weight per row. A
 * descriptor of an import gives one entry per file row; a variable of the data gives one per case.
 * describeColumn then treats the variable as categories, tabulated and tested through
 * testCategorical, or as numbers, compared through testNumeric. Either way it fills rows of
 * DescriptionCell and a one-line summary. The summary rows, the CSV text and the xlsx sheets are
 * all rendered from the same SegmentDescription, and describeSegmentsClick and
 * saveDescriptionTables are the menu entry points.
 */
#include "commands/Describe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>

#include "commands/Profiles.h"
#include "commands/PrototypeNames.h"
#include "commands/SaveFiles.h"
#include "io/CsvReader.h"
#include "io/XlsxWriter.h"

namespace volmar {

namespace {

using Kind = DescriptionCell::Kind;

DescriptionCell text(std::string t) {
  DescriptionCell c;
  c.kind = Kind::Text;
  c.text = std::move(t);
  return c;
}

DescriptionCell number(double v, int decimals) {
  DescriptionCell c;
  // A NaN returns the cell untouched instead of a number, so a statistic that could not be
  // computed is not shown as a value.
  if (std::isnan(v)) return c;
  c.kind = Kind::Number;
  c.value = v;
  c.decimals = decimals;
  return c;
}

// A p value: shown with four significant digits, "< 0.0001" below.
constexpr int PDecimals = -1;

DescriptionCell percent(double share) {
  DescriptionCell c;
  if (std::isnan(share)) return c;
  c.kind = Kind::Percent;
  c.value = share;
  c.decimals = 1;
  return c;
}

std::string whole(double v) {
  char t[32];
  // "%.0f" rounds to a whole number, e.g. a df of 12.0 prints as "12".
  std::snprintf(t, sizeof t, "%.0f", v);
  return t;
}

std::string shortNumber(double v) {
  char t[32];
  // "%.10g" drops trailing zeros: a value of 3 becomes "3" and 2.5 becomes "2.5". Codes used as
  // category names therefore read naturally.
  std::snprintf(t, sizeof t, "%.10g", v);
  return t;
}

// What one variable holds over the cases described: a segment and a value
// per case (NaN missing); a text variable's values number its texts.
struct Column {
  // A text variable's value is the 1-based index of its text in `texts`; segment 0 marks a row or
  // case outside the described segments.
  std::string name, label;
  bool formedSegments = false;
  bool isText = false;
  const std::vector<std::string>* texts = nullptr;
  const std::vector<std::pair<double, std::string>>* valueLabels = nullptr;
  std::vector<int> segment;
  std::vector<double> value;
  // Per case (as `segment`) its survey weight; empty: unweighted.
  std::vector<double> weight;
  std::string weightName;
};

// Decimals of a table of (weighted) counts: none while they are whole.
int countDecimals(const std::vector<std::vector<double>>& counts) {
  // One fractional count anywhere makes the whole table show 2 decimals, as weighted counts such
  // as 3.5 do; whole counts show none.
  for (const auto& row : counts)
    for (const double x : row)
      if (x != std::floor(x)) return 2;
  return 0;
}

std::string headingOf(const DescribedVariable& v) { return v.label.empty() ? v.name : v.name + " (" + v.label + ")"; }

std::vector<DescriptionCell> segmentHeader(const DescribedVariable& v, int segments) {
  std::vector<DescriptionCell> row{text(headingOf(v))};
  for (int s = 1; s <= segments; ++s)
    row.push_back(text("Segment " + std::to_string(s) + " (" + segmentLetter(s) + ")"));
  row.push_back(text("Total"));
  return row;
}

constexpr const char* DescriptiveOnly =
    "Descriptive only: this variable formed the segments, so its tests are biased towards differences.";

// What a weighted table says of itself.
constexpr std::string_view WeightedTableNote =
    "Weighted by 'NAME': counts are sums of weights; test: Rao-Scott corrected chi-square (F), design-based "
    "(weights only); residuals and Cramer's V of the weighted table scaled to the number of cases.";
constexpr std::string_view WeightedMeansNote =
    "Weighted by 'NAME': n counts cases; means, SDs (square root of the weighted variance, n - 1) and "
    "medians are weighted; test: design-based Wald F of equal means (weights only).";

void tabulate(DescribedVariable& v, const Column& col, int segments) {
  // The categories: the texts in alphabetical order, or the distinct values.
  std::vector<int> category(col.value.size(), 0);
  if (col.isText) {
    const std::vector<std::string>& texts = *col.texts;
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return texts[static_cast<std::size_t>(a)] < texts[static_cast<std::size_t>(b)]; });
    std::vector<char> used(texts.size(), 0);
    // Only texts held by at least one case in a segment become categories, so texts seen only
    // outside the segments take no column.
    for (std::size_t i = 0; i < col.value.size(); ++i)
      if (!std::isnan(col.value[i]) && col.segment[i] > 0) used[static_cast<std::size_t>(col.value[i]) - 1] = 1;
    std::vector<int> rank(texts.size(), 0);
    // Each used text gets its 1-based position in alphabetical order. For texts {"b", "a", "c"},
    // all used, rank becomes {2, 1, 3}; unused texts keep rank 0.
    for (const int t : order)
      if (used[static_cast<std::size_t>(t)]) {
        v.categories.push_back(texts[static_cast<std::size_t>(t)]);
        rank[static_cast<std::size_t>(t)] = static_cast<int>(v.categories.size());
      }
    for (std::size_t i = 0; i < col.value.size(); ++i)
      if (!std::isnan(col.value[i])) category[i] = rank[static_cast<std::size_t>(col.value[i]) - 1];
  } else {
    std::vector<double> distinct;
    for (std::size_t i = 0; i < col.value.size(); ++i)
      if (!std::isnan(col.value[i]) && col.segment[i] > 0) distinct.push_back(col.value[i]);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (const double d : distinct) {
      std::string name = shortNumber(d);
      // A value with a label is shown by that label (the last match wins); other values are shown
      // through shortNumber.
      if (col.valueLabels != nullptr)
        for (const auto& [value, label] : *col.valueLabels)
          if (value == d) name = label;
      v.categories.push_back(name);
    }
    for (std::size_t i = 0; i < col.value.size(); ++i)
      if (!std::isnan(col.value[i])) {
        // A value not among the distinct ones, which is possible only outside the segments, stays
        // in category 0.
        const auto at = std::lower_bound(distinct.begin(), distinct.end(), col.value[i]);
        if (at != distinct.end() && *at == col.value[i]) category[i] = static_cast<int>(at - distinct.begin()) + 1;
      }
  }
  // Past MaxTableCategories no table is built: the refusal text replaces the rows, and testLine
  // and the renderers show it instead.
  if (static_cast<int>(v.categories.size()) > MaxTableCategories) {
    v.refusal = std::to_string(v.categories.size()) + " categories; at most " + std::to_string(MaxTableCategories) +
                " can be tabulated";
    v.categories.clear();
    return;
  }
  const int C = static_cast<int>(v.categories.size());
  v.table = testCategorical(col.segment, category, segments, C, col.weight.empty() ? nullptr : &col.weight);
  const CategoricalTest& t = v.table;
  const int decimals = countDecimals(t.counts);
  v.rows.push_back(segmentHeader(v, segments));
  for (int c = 0; c < C; ++c) {
    const auto uc = static_cast<std::size_t>(c);
    std::vector<DescriptionCell> counts{text(v.categories[uc])}, shares{text("  column %")},
        residuals{text("  adjusted residual")};
    for (int s = 0; s < segments; ++s) {
      const auto us = static_cast<std::size_t>(s);
      counts.push_back(number(t.counts[uc][us], decimals));
      // Column shares are taken against each segment's total; an empty segment gives NaN and thus
      // a blank cell.
      shares.push_back(percent(t.segmentTotals[us] > 0 ? t.counts[uc][us] / t.segmentTotals[us] : NAN));
      DescriptionCell r = number(t.residuals[uc][us], 2);
      const double a = std::fabs(t.residuals[uc][us]);
      // Residuals beyond 1.96 get one sign and emphasis 1, beyond 2.58 two signs and emphasis 2.
      // For example, -2.7 shows as "-2.70 --".
      if (a > 1.96) {
        r.emphasis = a > 2.58 ? 2 : 1;
        r.mark = std::string(static_cast<std::size_t>(r.emphasis), t.residuals[uc][us] > 0 ? '+' : '-');
      }
      residuals.push_back(r);
    }
    counts.push_back(number(t.categoryTotals[uc], decimals));
    shares.push_back(percent(t.n > 0 ? t.categoryTotals[uc] / t.n : NAN));
    // The Total column has no residual, so the row ends with an empty cell.
    residuals.emplace_back();
    v.rows.push_back(std::move(counts));
    v.rows.push_back(std::move(shares));
    v.rows.push_back(std::move(residuals));
  }
  std::vector<DescriptionCell> total{text("Total")}, hundred{text("  column %")};
  for (int s = 0; s < segments; ++s) {
    total.push_back(number(t.segmentTotals[static_cast<std::size_t>(s)], decimals));
    hundred.push_back(percent(t.segmentTotals[static_cast<std::size_t>(s)] > 0 ? 1.0 : NAN));
  }
  total.push_back(number(t.n, decimals));
  hundred.push_back(percent(t.n > 0 ? 1.0 : NAN));
  v.rows.push_back(std::move(total));
  v.rows.push_back(std::move(hundred));
  v.rows.emplace_back();
  // A weighted table reports the Rao-Scott statistics and its weighting note, and stops there; the
  // chi-square rows are for unweighted tables only.
  if (t.weighted) {
    v.rows.push_back({text("Rao-Scott F"), number(t.designF, 3)});
    v.rows.push_back({text("df"), number(t.designDf1, 2), number(t.designDf2, 2)});
    v.rows.push_back({text("p"), number(t.designP, PDecimals)});
    v.rows.push_back({text("Cramer's V"), number(t.cramersV, 4)});
    v.rows.push_back({text(std::string(WeightedTableNote).replace(WeightedTableNote.find("NAME"), 4, col.weightName))});
    v.rows.push_back({text("Adjusted residuals beyond 1.96 are marked + or -, beyond 2.58 ++ or --.")});
    return;
  }
  v.rows.push_back({text("Chi-square"), number(t.chiSquare, 2)});
  v.rows.push_back({text("df"), number(t.df, 0)});
  v.rows.push_back({text("p"), number(t.p, PDecimals)});
  v.rows.push_back({text("Cramer's V"), number(t.cramersV, 4)});
  v.rows.push_back({text("Adjusted residuals beyond 1.96 are marked + or -, beyond 2.58 ++ or --.")});
}

void compareMeans(DescribedVariable& v, const Column& col, int segments) {
  v.numbers = testNumeric(col.segment, col.value, segments, col.weight.empty() ? nullptr : &col.weight);
  const NumericTest& t = v.numbers;
  v.rows.push_back(segmentHeader(v, segments));
  std::vector<DescriptionCell> n{text("n")}, mean{text("Mean")}, sd{text("SD")}, median{text("Median")},
      above{text("Mean above (p < 0.05)")}, weighted{text("Weighted n")};
  // All group weights and the total share one row, so countDecimals picks one decimal count for
  // the whole weighted-n row.
  std::vector<std::vector<double>> weights{{}};
  for (const GroupSummary& g : t.groups) weights[0].push_back(g.weight);
  weights[0].push_back(t.total.weight);
  const int decimals = countDecimals(weights);
  for (int s = 0; s < segments; ++s) {
    const GroupSummary& g = t.groups[static_cast<std::size_t>(s)];
    n.push_back(number(g.n, 0));
    weighted.push_back(number(g.weight, decimals));
    // A segment without cases shows a blank mean rather than whatever the test left in it.
    mean.push_back(number(g.n > 0 ? g.mean : NAN, 2));
    sd.push_back(number(g.sd, 2));
    median.push_back(number(g.median, 2));
    std::string letters;
    // Segment s collects the letter of every other segment whose mean is lower at a pair p below
    // PairLevel. If segment 1 has mean 5, segment 3 has mean 3 and their p is 0.01, row A's cell
    // reads "C".
    for (int o = 0; o < segments; ++o) {
      const double p = t.pairP[static_cast<std::size_t>(s)][static_cast<std::size_t>(o)];
      if (!std::isnan(p) && p < PairLevel && g.mean > t.groups[static_cast<std::size_t>(o)].mean)
        letters += segmentLetter(o + 1);
    }
    above.push_back(text(letters));
  }
  n.push_back(number(t.total.n, 0));
  weighted.push_back(number(t.total.weight, decimals));
  mean.push_back(number(t.total.n > 0 ? t.total.mean : NAN, 2));
  sd.push_back(number(t.total.sd, 2));
  median.push_back(number(t.total.median, 2));
  v.rows.push_back(std::move(n));
  if (t.weighted) v.rows.push_back(std::move(weighted));
  // The four rows go in the order mean, SD, median and letters, after n and, when weighted, the
  // weighted n.
  for (auto* row : {&mean, &sd, &median, &above}) v.rows.push_back(std::move(*row));
  v.rows.emplace_back();
  // Weighted data get only the Wald F; the Kruskal-Wallis rows appear for unweighted data alone.
  if (t.weighted) {
    v.rows.push_back({text("Wald F"), number(t.F, 3)});
    v.rows.push_back({text("df"), number(t.df1, 0), number(t.df2, 0)});
    v.rows.push_back({text("p"), number(t.pF, PDecimals)});
    v.rows.push_back({text("Eta squared"), number(t.eta2, 4)});
  } else {
    v.rows.push_back({text("F"), number(t.F, 3)});
    v.rows.push_back({text("df"), number(t.df1, 0), number(t.df2, 0)});
    v.rows.push_back({text("p"), number(t.pF, PDecimals)});
    v.rows.push_back({text("Eta squared"), number(t.eta2, 4)});
    v.rows.push_back({text("Kruskal-Wallis H"), number(t.H, 3)});
    v.rows.push_back({text("df"), number(t.dfH, 0)});
    v.rows.push_back({text("p"), number(t.pH, PDecimals)});
  }
  v.rows.emplace_back();
  std::vector<DescriptionCell> head{
      text(t.weighted ? "Pairwise p (Wald t tests, Holm)" : "Pairwise p (t tests, pooled SD, Holm)")};
  for (int s = 1; s <= segments; ++s) head.push_back(text(segmentLetter(s)));
  v.rows.push_back(std::move(head));
  for (int s = 0; s < segments; ++s) {
    std::vector<DescriptionCell> row{text("Segment " + std::to_string(s + 1) + " (" + segmentLetter(s + 1) + ")")};
    for (int o = 0; o < segments; ++o)
      row.push_back(number(t.pairP[static_cast<std::size_t>(s)][static_cast<std::size_t>(o)], PDecimals));
    v.rows.push_back(std::move(row));
  }
  v.rows.push_back({text("Letters name the segments whose mean is lower, at a Holm-adjusted p below 0.05.")});
  if (t.weighted)
    v.rows.push_back({text(std::string(WeightedMeansNote).replace(WeightedMeansNote.find("NAME"), 4, col.weightName))});
}

// Declared ahead so that summaryOf can precede its definition.
std::string testLine(const DescribedVariable& v);

std::string summaryOf(const DescribedVariable& v) {
  std::string line = testLine(v);
  if (v.formedSegments) line += " (descriptive only: it formed the segments)";
  return line;
}

std::string testLine(const DescribedVariable& v) {
  std::string line = v.name + ": ";
  if (!v.refusal.empty()) return line + v.refusal + ".";
  const std::string by = weightedByText(v.weightName);
  // The weighted cases are tested first and carry the "weighted by" text; the unweighted lines end
  // without it.
  if (v.categorical && v.table.weighted) {
    const CategoricalTest& t = v.table;
    if (!t.tested) return line + "no test (fewer than two categories or segments with cases)" + by;
    // A weighted table may pass the test yet have no design F; the line then gives the reasons the
    // F is missing.
    if (std::isnan(t.designF))
      return line + "no Rao-Scott test (more than " + std::to_string(MaxDesignContrasts) +
             " contrasts, or no variation)" + by;
    return line + "Rao-Scott F = " + fixedSignificant(t.designF, 5, 2) +
           ", df = " + fixedSignificant(t.designDf1, 3, 2) + ", " + fixedSignificant(t.designDf2, 3, 1) + ", p " +
           pValueText(t.designP) + ", Cramer's V = " + fixedSignificant(t.cramersV, 4, 4) + by;
  }
  if (!v.categorical && v.numbers.weighted) {
    const NumericTest& t = v.numbers;
    if (!t.tested) return line + "no test (fewer than two segments with values, or no variation within them)" + by;
    return line + "Wald F = " + fixedSignificant(t.F, 5, 2) + ", df = " + whole(t.df1) + ", " + whole(t.df2) + ", p " +
           pValueText(t.pF) + ", eta2 = " + fixedSignificant(t.eta2, 4, 4) + by;
  }
  if (v.categorical) {
    const CategoricalTest& t = v.table;
    if (!t.tested) return line + "no test (fewer than two categories or segments with cases)";
    line += "chi-square = " + fixedSignificant(t.chiSquare, 5, 2) + ", df = " + whole(t.df) + ", p " + pValueText(t.p) +
            ", Cramer's V = " + fixedSignificant(t.cramersV, 4, 4);
  } else {
    const NumericTest& t = v.numbers;
    if (!t.tested) return line + "no test (fewer than two segments with values, or no variation within them)";
    line += "F = " + fixedSignificant(t.F, 5, 2) + ", df = " + whole(t.df1) + ", " + whole(t.df2) + ", p " +
            pValueText(t.pF) + ", eta2 = " + fixedSignificant(t.eta2, 4, 4) + "; H = " + fixedSignificant(t.H, 5, 2) +
            ", df = " + whole(t.dfH) + ", p " + pValueText(t.pH);
  }
  return line;
}

// A variable counts as categories when it is text or has value labels. It also does when its cases
// in segments take at most MaxCategoryValues distinct values; the scan stops as soon as that limit
// is passed.
bool isNumericCategory(const Column& col) {
  if (col.isText || (col.valueLabels != nullptr && !col.valueLabels->empty())) return true;
  std::vector<double> seen;
  for (std::size_t i = 0; i < col.value.size(); ++i) {
    const double x = col.value[i];
    if (std::isnan(x) || col.segment[i] <= 0) continue;
    if (std::find(seen.begin(), seen.end(), x) != seen.end()) continue;
    seen.push_back(x);
    if (static_cast<int>(seen.size()) > MaxCategoryValues) return false;
  }
  return true;
}

DescribedVariable describeColumn(const Column& col, int segments) {
  DescribedVariable v;
  v.name = col.name;
  v.label = col.label;
  v.formedSegments = col.formedSegments;
  v.weightName = col.weightName;
  v.categorical = isNumericCategory(col);
  if (v.categorical)
    tabulate(v, col, segments);
  else
    compareMeans(v, col, segments);
  // A variable of the data formed the segments, so its table ends with the note that the tests are
  // descriptive only.
  if (v.formedSegments) v.rows.push_back({text(DescriptiveOnly)});
  v.summary = summaryOf(v);
  return v;
}

std::string csvLine(const std::vector<DescriptionCell>& row) {
  std::string line;
  // Each cell's shown text is quoted as a CSV field with comma separators, and each line ends in
  // CR LF.
  for (std::size_t c = 0; c < row.size(); ++c) line += (c > 0 ? "," : "") + io::csvField(row[c].shown(), ',');
  return line + "\r\n";
}

std::vector<std::vector<io::SheetCell>> sheetRows(const DescriptionRows& rows) {
  std::vector<std::vector<io::SheetCell>> out;
  for (const auto& row : rows) {
    std::vector<io::SheetCell> r;
    for (const DescriptionCell& c : row) {
      io::SheetCell s;
      s.text = c.text;
      s.number = c.value;
      s.decimals = c.decimals;
      s.emphasis = c.emphasis;
      // Each kind maps to the sheet kind of the same name; text, number, decimals and emphasis are
      // copied alike.
      switch (c.kind) {
        case Kind::Empty:
          s.kind = io::SheetCell::Kind::Empty;
          break;
        case Kind::Text:
          s.kind = io::SheetCell::Kind::Text;
          break;
        case Kind::Number:
          s.kind = io::SheetCell::Kind::Number;
          break;
        case Kind::Percent:
          s.kind = io::SheetCell::Kind::Percent;
          break;
      }
      r.push_back(std::move(s));
    }
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<std::string> namesList(const std::string& typed) {
  std::vector<std::string> names;
  std::string cur;
  // The appended comma flushes the last name. " age, ,gender\t" gives {"age", "gender"}: blanks
  // and tabs are trimmed, and names left empty are dropped.
  for (const char c : typed + ",") {
    if (c == ',') {
      const auto b = cur.find_first_not_of(" \t");
      if (b != std::string::npos) names.push_back(cur.substr(b, cur.find_last_not_of(" \t") - b + 1));
      cur.clear();
    } else {
      cur += c;
    }
  }
  return names;
}

}  // namespace

std::string DescriptionCell::shown() const {
  switch (kind) {
    case Kind::Empty:
      return "";
    case Kind::Text:
      return text;
    case Kind::Percent: {
      char t[32];
      // A share is stored as a fraction and multiplied by 100 here: 0.125 with 1 decimal shows
      // "12.5%".
      std::snprintf(t, sizeof t, "%.*f%%", decimals, value * 100.0);
      return t;
    }
    case Kind::Number: {
      // Negative decimals mark a p value. When pValueText starts with "= " that prefix is dropped,
      // and other forms, such as "< 0.0001", are kept whole.
      if (decimals < 0) {
        const std::string p = pValueText(value);
        return p.rfind("= ", 0) == 0 ? p.substr(2) : p;
      }
      char t[64];
      std::snprintf(t, sizeof t, "%.*f", decimals, value);
      // A residual's mark follows the number after one space.
      return mark.empty() ? std::string(t) : std::string(t) + " " + mark;
    }
  }
  return "";
}

std::string segmentLetter(int s) {
  // Segments 1..26 are "A".."Z" and 27..52 are "a".."z"; beyond that the number is shown in
  // brackets, e.g. 53 gives "(53)".
  if (s >= 1 && s <= 26) return std::string(1, static_cast<char>('A' + s - 1));
  if (s >= 27 && s <= 52) return std::string(1, static_cast<char>('a' + s - 27));
  return "(" + std::to_string(s) + ")";
}

SegmentDescription describeSegments(const Context& ctx, const std::vector<std::string>& names) {
  requireProfileLabels(ctx);
  const Workspace& ws = ctx.ws;
  const DataNames& dn = ctx.names;
  const int K = ws.LabelsPrototypes;
  const int rep = ws.LabelsReplications;
  // With one segment every case is segment 1 and no label column is read; otherwise the label
  // comes from replication column `rep`.
  auto segmentOfCase = [&](int c) { return K == 1 ? 1 : static_cast<int>(ws.ClassLabels(c, rep)); };
  std::vector<std::string> wanted = names;
  // When no names are given, every descriptor of the import is described.
  if (wanted.empty())
    for (const Descriptor& d : dn.descriptors) wanted.push_back(d.name);
  if (wanted.empty())
    throw CommandError(std::string("There are no descriptor variables to describe the segments by.") + LineBreak +
                       "Import the data with descriptors (batch: import ... descriptors=NAME,NAME,...), or name " +
                       "variables of the data (describe vars=NAME,...).");
  const std::vector<std::string> dataNames = dataVariableNames(ctx);
  // The segment of every row of the file (0: not among the cases).
  std::vector<int> segmentOfRow;
  // Only imported data map file rows to cases. Rows left out, or mapped past NumCases, get segment
  // 0; without an import segmentOfRow stays empty.
  if (dn.imported)
    for (const int c : dn.caseOfRow) segmentOfRow.push_back(c >= 1 && c <= ws.NumCases ? segmentOfCase(c) : 0);
  SegmentDescription out;
  out.segments = K;
  out.sizes.assign(static_cast<std::size_t>(K), 0);
  out.weightName = dataWeightName(ctx);
  const bool weighted = !out.weightName.empty();
  if (weighted) out.weightedSizes.assign(static_cast<std::size_t>(K), 0.0);
  // Sizes count cases by label; a label outside 1..K adds to no segment.
  for (int c = 1; c <= ws.NumCases; ++c) {
    const int s = segmentOfCase(c);
    if (s < 1 || s > K) continue;
    ++out.sizes[static_cast<std::size_t>(s - 1)];
    if (weighted) out.weightedSizes[static_cast<std::size_t>(s - 1)] += ws.CaseWeight[c];
  }
  // The weight of every row of the file: the case's weight (rows left out
  // take no part).
  std::vector<double> weightOfRow;
  if (weighted && dn.imported)
    for (const int c : dn.caseOfRow) weightOfRow.push_back(c >= 1 && c <= ws.NumCases ? ws.CaseWeight[c] : 0.0);
  // Each name is checked against the names before it, so the second occurrence of a name throws.
  for (std::size_t w = 0; w < wanted.size(); ++w) {
    const std::string& name = wanted[w];
    if (std::find(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(w), name) !=
        wanted.begin() + static_cast<std::ptrdiff_t>(w))
      throw CommandError("The variable \"" + name + "\" is named twice.");
    Column col;
    col.name = name;
    col.weightName = out.weightName;
    const auto d =
        std::find_if(dn.descriptors.begin(), dn.descriptors.end(), [&](const Descriptor& x) { return x.name == name; });
    const auto v = std::find(dataNames.begin(), dataNames.end(), name);
    // A descriptor is taken only when it has one value per file row. A descriptor and a data
    // variable of the same name resolve to the descriptor.
    if (d != dn.descriptors.end() && d->values.size() == segmentOfRow.size()) {
      col.label = d->label;
      col.isText = d->isText();
      col.texts = &d->texts;
      col.valueLabels = &d->valueLabels;
      col.segment = segmentOfRow;
      col.value = d->values;
      if (weighted) col.weight = weightOfRow;
    } else if (v != dataNames.end()) {
      const auto j = static_cast<std::size_t>(v - dataNames.begin());
      // Data variables are read per case from DataMatrix; j is the 0-based column, matching the
      // order of dataVariableNames.
      col.formedSegments = true;
      if (j < dn.summaries.size()) col.label = dn.summaries[j].label;
      col.segment.reserve(static_cast<std::size_t>(ws.NumCases));
      col.value.reserve(static_cast<std::size_t>(ws.NumCases));
      for (int c = 1; c <= ws.NumCases; ++c) {
        col.segment.push_back(segmentOfCase(c));
        col.value.push_back(ws.DataMatrix.row(c)[j]);
        if (weighted) col.weight.push_back(ws.CaseWeight[c]);
      }
    } else {
      throw CommandError("There is no variable \"" + name + "\" to describe the segments by." + LineBreak +
                         "Name a descriptor variable of the import, or a variable of the data.");
    }
    out.variables.push_back(describeColumn(col, K));
  }
  return out;
}

DescriptionRows descriptionSummaryRows(const SegmentDescription& d) {
  DescriptionRows rows;
  rows.push_back({text("Variable"), text("Label"), text("Described as"), text("n"), text("Test"), text("Statistic"),
                  text("df"), text("df 2"), text("p"), text("Effect size"), text("Value"), text("Kruskal-Wallis H"),
                  text("df"), text("p"), text("Note")});
  // Every row has 15 cells, matching the header. A refused variable pads its 3 cells to 14 and
  // puts the note 15th; the categorical and numeric branches each add 12 cells.
  for (const DescribedVariable& v : d.variables) {
    std::vector<DescriptionCell> r{text(v.name), text(v.label), text(v.categorical ? "categories" : "numbers")};
    const std::string note = v.formedSegments ? "descriptive only: it formed the segments" : v.refusal;
    if (!v.refusal.empty()) {
      r.resize(14);
      r.push_back(text(note));
    } else if (v.categorical) {
      // Weighted: the Rao-Scott corrected F on its two degrees of freedom;
      // n counts cases either way (the tables give the weighted counts).
      const CategoricalTest& t = v.table;
      const bool w = t.weighted;
      // n counts cases even for a weighted table; the per-variable tables give the weighted
      // counts.
      r.insert(r.end(), {number(t.cases, 0),
                         text(w ? "Rao-Scott F" : "chi-square"),
                         w ? number(t.designF, 3) : number(t.chiSquare, 2),
                         w ? number(t.designDf1, 2) : number(t.df, 0),
                         w ? number(t.designDf2, 2) : DescriptionCell{},
                         number(w ? t.designP : t.p, PDecimals),
                         text("Cramer's V"),
                         number(t.cramersV, 4),
                         {},
                         {},
                         {},
                         text(note)});
    } else {
      const NumericTest& t = v.numbers;
      r.insert(r.end(), {number(t.total.n, 0), text(t.weighted ? "Wald F" : "F"), number(t.F, 3), number(t.df1, 0),
                         number(t.df2, 0), number(t.pF, PDecimals), text("eta squared"), number(t.eta2, 4),
                         number(t.H, 3), number(t.dfH, 0), number(t.pH, PDecimals), text(note)});
    }
    rows.push_back(std::move(r));
  }
  if (!d.weightName.empty())
    rows.push_back({text("Weighted by '" + d.weightName +
                         "': counts, shares, means, SDs and medians are weighted; categories are tested by the "
                         "Rao-Scott corrected chi-square (F), numbers by the design-based Wald F of equal means "
                         "(weights only, no strata or clusters).")});
  return rows;
}

std::string descriptionCsvText(const SegmentDescription& d) {
  std::string out;
  for (const auto& row : descriptionSummaryRows(d)) out += csvLine(row);
  for (const DescribedVariable& v : d.variables) {
    out += "\r\n";
    if (!v.refusal.empty()) {
      out += csvLine({text(v.name + ": " + v.refusal + ".")});
      continue;
    }
    for (const auto& row : v.rows) out += csvLine(row);
  }
  return out;
}

std::string descriptionXlsxBytes(const SegmentDescription& d) {
  std::vector<io::Sheet> sheets;
  sheets.push_back({"Summary", sheetRows(descriptionSummaryRows(d))});
  for (const DescribedVariable& v : d.variables) {
    io::Sheet s{v.name, sheetRows(v.rows)};
    if (!v.refusal.empty()) s.rows = sheetRows({{text(v.name + ": " + v.refusal + ".")}});
    sheets.push_back(std::move(s));
  }
  // An xlsx failure is turned into a CommandError so that runCommand shows its text in a message
  // box.
  try {
    return io::xlsxBytes(sheets);
  } catch (const io::XlsxWriteError& e) {
    throw CommandError(e.what());
  }
}

SegmentDescription describeAndList(Context& ctx, const std::vector<std::string>& names) {
  Shell& sh = ctx.shell;
  sh.setStatus("Describe segments...");
  SegmentDescription d = describeSegments(ctx, names);
  for (const DescribedVariable& v : d.variables) sh.appendLine(v.summary);
  sh.selectLastLine();
  sh.setStatus("Done.");
  return d;
}

void describeSegmentsClick(Context& ctx) {
  requireProfileLabels(ctx);
  std::string all;
  for (const Descriptor& d : ctx.names.descriptors) all += (all.empty() ? "" : ",") + d.name;
  const std::string typed = ctx.shell.inputBox(
      "Describe segments",
      "Variables to describe, separated by commas (the descriptors, or variables of the data):", all);
  // The description is handed to the window as a shared pointer, so the window can keep it after
  // this command returns.
  auto description = std::make_shared<SegmentDescription>(describeAndList(ctx, namesList(typed)));
  ctx.shell.showSegmentDescription(description);
}

void saveDescriptionTables(Shell& shell, FileDialog& dialog, const SegmentDescription& d) {
  const auto choice = chooseSaveFile(shell, dialog, "csv", "*.csv", 1);
  if (!choice) return;
  const std::string& path = choice->path;
  // The extension is compared exactly as typed: a path ending in ".xlsx" gets workbook bytes, and
  // any other path gets CSV text.
  const bool xlsx = path.size() >= 5 && path.compare(path.size() - 5, 5, ".xlsx") == 0;
  shell.setStatus("Save description tables...");
  // The success message appears only when writeChosenFile reports that the file was written; the
  // status is reset either way.
  if (writeChosenFile(shell, dialog, *choice, xlsx ? descriptionXlsxBytes(d) : descriptionCsvText(d)))
    shell.message("Description tables written.");
  shell.setStatus("Done.");
}

}  // namespace volmar
