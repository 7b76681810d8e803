/*
 * Builds the block (or subsample) by prototype contingency table and the crosstable for a pair of
 * blocks from the class labels of column NumReplications. The count functions fill workspace
 * arrays: BlockProtoFreq or PairCrossTab, plus their weight sums for weighted data. The grid
 * functions only read those arrays to lay out string cells, so a count must run before its grid is
 * shown. The menu handlers check that the labels are current, count, report any cases left out and
 * open the windows. Weighted grids carry an extra last row that tableTitle moves into the window
 * title.
 */
#include "commands/BlockTables.h"

#include <algorithm>
#include <cmath>

#include "commands/Profiles.h"
#include "commands/PrototypeNames.h"
#include "core/Limits.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"

namespace volmar {

namespace {

// These clamps keep every loop and array index within the workspace limits whatever the stored
// settings say; a block size of 0 is treated as 1.
int clampedCases(const Workspace& ws) { return std::clamp(ws.NumCases, 0, MaxCases); }
int clampedPrototypes(const Workspace& ws) { return std::clamp(ws.NumPrototypes, 0, MaxPrototypes); }
int blockSize(const Workspace& ws) { return std::clamp(ws.BlockSize, 1, MaxBlocks); }

// The label of case c in column NumReplications, 0 when it lies outside
// 1..NumPrototypes.
int labelOf(const Workspace& ws, int c) {
  // The replication column is clamped to 1..MaxReplications before the label is read.
  const int label = ws.ClassLabels(c, std::clamp(ws.NumReplications, 1, MaxReplications));
  return label >= 1 && label <= clampedPrototypes(ws) ? label : 0;
}

// The case of respondent r (1..M) in block b (1..k).
int caseOf(const Workspace& ws, int r, int b) {
  // Cases are numbered from 1. Worked example with 12 cases and k = 3, so each block holds 4
  // respondents. If respondents come first, respondent 2 in block 1 is case 4. If blocks come
  // first, respondent 2 in block 3 is case (3-1)*4+2 = 10.
  const int k = blockSize(ws);
  return ws.CaseFirst ? (r - 1) * k + b : (b - 1) * (clampedCases(ws) / k) + r;
}

std::string plain(long long v) { return std::to_string(v); }

// Decides whether sums of weights can be printed without decimals.
bool isWhole(long double v) { return v == std::floor(v); }

// The standard message for a text that is no integer.
[[noreturn]] void invalidInteger(const std::string& text) {
  throw CommandError("'" + text + "' is not a valid integer value");
}

}  // namespace

bool isWeightedByRow(const std::vector<std::string>& row) {
  // rfind from position 0 only tests whether the text begins with "weighted by '".
  return !row.empty() && row[0].rfind("weighted by '", 0) == 0;
}

// This changes cells: when the last row is the weight row, that row is removed so that it is not
// drawn as table data.
std::string tableTitle(const std::string& caption, GridCells& cells) {
  if (cells.empty() || !isWeightedByRow(cells.back())) return caption;
  const std::string title = caption + ", " + cells.back()[0];
  cells.pop_back();
  return title;
}

int blockRowCount(const Workspace& ws) {
  // For k-samples data the row count comes from the subsample numbers. It is at least 1 even when
  // no case has a valid subsample.
  if (!ws.KSamples) return blockSize(ws);
  int highest = 1;
  for (int c = 1; c <= clampedCases(ws); ++c) {
    const int s = ws.SubsampleOf[c];
    if (s >= 1 && s <= MaxBlocks) highest = std::max(highest, s);
  }
  return highest;
}

// The labels count as current only if they were made with the present NumPrototypes and
// NumReplications.
void requireCurrentLabels(const Workspace& ws) {
  if (ws.LabelsPrototypes < 1)
    throw CommandError(std::string("There are no class labels yet.") + LineBreak + "Train first (Analysis > Train).");
  if (ws.NumPrototypes != ws.LabelsPrototypes || ws.NumReplications != ws.LabelsReplications)
    throw CommandError(std::string("The class labels belong to an earlier setting: the parameters") + LineBreak +
                       "(or the prototypes) have changed since the last training run." + LineBreak +
                       "Please run a new training (Analysis > Train) first.");
}

int countBlockProtoFreq(Workspace& ws) {
  const int n = clampedCases(ws);
  const int k = blockSize(ws);
  const int protos = clampedPrototypes(ws);
  // For k-samples data all MaxBlocks rows are cleared, because a subsample number can address any
  // of them.
  const int rows = ws.KSamples ? MaxBlocks : k;
  for (int b = 1; b <= rows; ++b)
    for (int p = 1; p <= protos; ++p) ws.BlockProtoFreq(b, p) = 0;
  if (ws.Weighted)
    for (int b = 1; b <= rows; ++b)
      for (int p = 1; p <= protos; ++p) ws.BlockProtoWeight(b, p) = 0;
  int leftOut = 0;
  // Any case with a block outside 1..MaxBlocks or a label outside 1..NumPrototypes is counted in
  // leftOut instead of the table.
  const auto add = [&](int block, int c) {
    const int label = labelOf(ws, c);
    if (block < 1 || block > MaxBlocks || label == 0) {
      ++leftOut;
      return;
    }
    ++ws.BlockProtoFreq(block, label);
    if (ws.Weighted) ws.BlockProtoWeight(block, label) += ws.CaseWeight[c];
  };
  // Only m * k cases lie in complete blocks. With 10 cases and k = 3, m is 3 and case 10 is
  // visited by neither block loop, so it is not in the returned count either.
  const int m = n / k;
  // With a block size of 1 the block loops do not run at all.
  if (k > 1 && ws.CaseFirst) {
    for (int r = 1; r <= m; ++r)
      for (int b = 1; b <= k; ++b) add(b, (r - 1) * k + b);
  } else if (k > 1) {
    for (int b = 1; b <= k; ++b)
      for (int r = 1; r <= m; ++r) add(b, (b - 1) * m + r);
  }
  // For k-samples data each case counts in the row of its own subsample number.
  if (ws.KSamples)
    for (int c = 1; c <= n; ++c) add(ws.SubsampleOf[c], c);
  return leftOut;
}

GridCells blocksTableCells(const Workspace& ws, const std::string& weightName) {
  const int k = blockRowCount(ws);
  const int protos = clampedPrototypes(ws);
  const int n = clampedCases(ws);
  // The weighted layout needs both the workspace flag and a weight variable name; without a name
  // the counts are shown unweighted.
  const bool weighted = ws.Weighted && !weightName.empty();
  // The grid is stored row by row: a header row, k block rows and a totals row, plus the weight
  // row when weighted. Each row has a label column, one column per prototype and a row-total
  // column.
  GridCells cells(static_cast<std::size_t>(k) + (weighted ? 3 : 2),
                  std::vector<std::string>(static_cast<std::size_t>(protos) + 2));
  // The accessor takes the column first, then the row.
  const auto at = [&](int col, int row) -> std::string& {
    return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  };
  at(0, 0) = "type#:";
  at(protos + 1, 0) = "rowcount";
  at(0, k + 1) = "colcount";
  if (weighted) {
    // Percentages of the weight of all cases, totals as sums of weights:
    // whole while every sum is whole, else with one decimal.
    long double all = 0;
    // Percentages are of the weight of all cases, including cases left out of the table.
    for (int c = 1; c <= n; ++c) all += ws.CaseWeight[c];
    bool whole = true;
    for (int b = 1; b <= k; ++b)
      for (int p = 1; p <= protos; ++p) whole = whole && isWhole(ws.BlockProtoWeight(b, p));
    // A single non-whole sum switches every total of the table to one decimal.
    const char* count = whole ? "####0" : "####0.0";
    long double total = 0;
    for (int p = 1; p <= protos; ++p) {
      at(p, 0) = plain(p);
      long double column = 0;
      for (int b = 1; b <= k; ++b) column += ws.BlockProtoWeight(b, p);
      at(p, k + 1) = formatPicture(column, count);
      total += column;
    }
    for (int b = 1; b <= k; ++b) {
      at(0, b) = "bl(sa) " + plain(b);
      long double row = 0;
      for (int p = 1; p <= protos; ++p) {
        const long double v = ws.BlockProtoWeight(b, p);
        row += v;
        // A cell is filled only where some case was counted, so empty combinations stay blank. The
        // all > 0 test avoids dividing by a zero total weight.
        if (ws.BlockProtoFreq(b, p) != 0 && all > 0) at(p, b) = formatPicture(v * 100 / all, "##0.00");
      }
      at(protos + 1, b) = formatPicture(row, count);
    }
    at(protos + 1, k + 1) = formatPicture(total, whole ? "######0" : "######0.0");
    at(0, k + 2) = "weighted by '" + weightName + "'";
    return cells;
  }
  // Unweighted, each cell is a percentage of all cases n. A nonzero cell implies n ≥ 1, so the
  // division is never by zero.
  long long total = 0;
  for (int p = 1; p <= protos; ++p) {
    at(p, 0) = plain(p);
    long long column = 0;
    for (int b = 1; b <= k; ++b) column += ws.BlockProtoFreq(b, p);
    at(p, k + 1) = formatPicture(column, "####0");
    total += column;
  }
  for (int b = 1; b <= k; ++b) {
    at(0, b) = "bl(sa) " + plain(b);
    long long row = 0;
    for (int p = 1; p <= protos; ++p) {
      const int v = ws.BlockProtoFreq(b, p);
      row += v;
      if (v != 0) at(p, b) = formatPicture(static_cast<long double>(v) * 100 / n, "##0.00");
    }
    at(protos + 1, b) = formatPicture(row, "####0");
  }
  at(protos + 1, k + 1) = formatPicture(total, "######0");
  return cells;
}

// The counts are recomputed here and kept in the workspace. The Show menu items enabled below only
// lay out those stored counts.
void blockssamplesxPrototypescontingencytable1Click(Context& ctx) {
  refuseLabelsOfEarlierData(ctx, "class labels");
  requireCurrentLabels(ctx.ws);
  const int leftOut = countBlockProtoFreq(ctx.ws);
  Shell& sh = ctx.shell;
  // Cases left out are reported first, together with the ranges they failed.
  if (leftOut > 0)
    sh.message(plain(leftOut) + " case(s) left out of the table: a subsample number outside 1.." + plain(MaxBlocks) +
               LineBreak + "or a class label outside 1.." + plain(clampedPrototypes(ctx.ws)) + ".");
  sh.enableMenu(MenuItem::BlockssamplesxPrototypestable1, true);
  sh.enableMenu(MenuItem::Adjgraphforselectedblockssamples1, true);
  sh.message(std::string("Ready to show Block(samples) x Prototypes table") +
             (ctx.ws.Weighted ? " (counts" + weightedByText(dataWeightName(ctx)) + ")." : "."));
}

// This relies on the counts from the contingency table command and does not recount.
void blockssamplesxPrototypestable1Click(Context& ctx) {
  ctx.shell.showBlocksTable(blocksTableCells(ctx.ws, dataWeightName(ctx)));
}

// The pair table is cleared to NumPrototypes squared, and weights are cleared only for weighted
// data.
int countPairCrossTab(Workspace& ws, int a, int b) {
  const int protos = clampedPrototypes(ws);
  for (int i = 1; i <= protos; ++i)
    for (int j = 1; j <= protos; ++j) ws.PairCrossTab(i, j) = 0;
  if (ws.Weighted)
    for (int i = 1; i <= protos; ++i)
      for (int j = 1; j <= protos; ++j) ws.PairCrossWeight(i, j) = 0;
  // Respondents are counted by integer division, so cases past the last complete block are never
  // paired.
  const int m = clampedCases(ws) / blockSize(ws);
  int leftOut = 0;
  for (int r = 1; r <= m; ++r) {
    // Each respondent's case in block a gives the row and the case in block b gives the column; a
    // label of 0 in either drops the respondent.
    const int la = labelOf(ws, caseOf(ws, r, a));
    const int lb = labelOf(ws, caseOf(ws, r, b));
    if (la == 0 || lb == 0) {
      ++leftOut;
      continue;
    }
    ++ws.PairCrossTab(la, lb);
    // The weight is always that of the block-a case, which matches the weighted respondent total
    // in pairMargins.
    if (ws.Weighted) ws.PairCrossWeight(la, lb) += ws.CaseWeight[caseOf(ws, r, a)];
  }
  return leftOut;
}

namespace {

// Margins of PairCrossTab and m = n / k, the respondents as a real number.
// Weighted: the sums of weights, m the weight of all respondents (by their
// cases in the first block of the pair).
struct PairMargins {
  std::vector<long double> row, col;  // 1-based
  long double total = 0;
  long double diagonal = 0;
  long double m = 0;
};

// The cell (i, j) of the pair table: a count, or weighted its sum of weights.
long double pairCell(const Workspace& ws, bool weighted, int i, int j) {
  return weighted ? static_cast<long double>(ws.PairCrossWeight(i, j)) : ws.PairCrossTab(i, j);
}

// Row and column sums are kept 1-based, with element 0 unused, so they can be indexed by prototype
// number.
PairMargins pairMargins(const Workspace& ws, bool weighted) {
  const int protos = clampedPrototypes(ws);
  PairMargins g;
  g.row.assign(static_cast<std::size_t>(protos) + 1, 0);
  g.col.assign(static_cast<std::size_t>(protos) + 1, 0);
  for (int i = 1; i <= protos; ++i)
    for (int j = 1; j <= protos; ++j) {
      const long double v = pairCell(ws, weighted, i, j);
      g.row[static_cast<std::size_t>(i)] += v;
      g.col[static_cast<std::size_t>(j)] += v;
      if (i == j) g.diagonal += v;
    }
  for (int j = 1; j <= protos; ++j) g.total += g.col[static_cast<std::size_t>(j)];
  // Unweighted, m is the respondents as a real number, e.g. 12 cases in blocks of 5 give 2.4.
  g.m = static_cast<long double>(clampedCases(ws)) / blockSize(ws);
  // Weighted, m becomes the summed weight of the block-a cases of the m whole respondents. The
  // block is read back from FirstBlockText, which crosstabulate stored, and defaults to 1 if the
  // text does not parse. A block out of range leaves m at 0.
  if (weighted) {
    const int m = clampedCases(ws) / blockSize(ws);
    const int a = parseInteger(ws.FirstBlockText).value_or(1);
    g.m = 0;
    if (a >= 1 && a <= blockSize(ws))
      for (int r = 1; r <= m; ++r) g.m += ws.CaseWeight[caseOf(ws, r, a)];
  }
  return g;
}

}  // namespace

std::string similarityMessage(const Workspace& ws, const std::string& weightName) {
  const bool weighted = ws.Weighted && !weightName.empty();
  const PairMargins g = pairMargins(ws, weighted);
  // The coefficient is the diagonal divided by m, e.g. 40 of 50 respondents in the same prototype
  // in both blocks give 0.8. With m at 0 it is 0.
  const long double s = g.m > 0 ? g.diagonal / g.m : 0;
  return "Similarity Coeff for b" + ws.FirstBlockText + " and b" + ws.SecondBlockText + " = " + formatGeneral(s) +
         (weighted ? weightedByText(weightName) : std::string());
}

GridCells pairTableCells(const Workspace& ws, const std::string& weightName) {
  const int protos = clampedPrototypes(ws);
  const bool weighted = ws.Weighted && !weightName.empty();
  const PairMargins g = pairMargins(ws, weighted);
  const auto size = static_cast<std::size_t>(protos) + 2;
  // The grid is square, with headers and margins, plus a weight row when weighted. Row i is
  // prototype i in the first block and column j is prototype j in the second.
  GridCells cells(size + (weighted ? 1 : 0), std::vector<std::string>(size));
  if (weighted) cells.back()[0] = "weighted by '" + weightName + "'";
  const auto at = [&](int col, int row) -> std::string& {
    return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  };
  // The stored display flag chooses between counts and standardized deviations; crosstabulate sets
  // it before the grid is built.
  const bool abs = ws.PairShowsAbsFreq;
  at(0, 0) = ws.FirstBlockText + " & " + ws.SecondBlockText;
  at(protos + 1, 0) = abs ? "rowcount" : "row probs";
  at(0, protos + 1) = abs ? "colcount" : "col probs";
  for (int i = 1; i <= protos; ++i) {
    at(i, 0) = "#" + plain(i);
    at(0, i) = "type #" + plain(i);
  }
  const auto ui = [](int i) { return static_cast<std::size_t>(i); };
  // In the counts display, the cells and both margins use one format, chosen by whether every cell
  // is whole.
  if (abs) {
    // Sums of weights that are not whole keep one decimal.
    bool whole = true;
    for (int i = 1; i <= protos; ++i)
      for (int j = 1; j <= protos; ++j) whole = whole && isWhole(pairCell(ws, weighted, i, j));
    const char* count = whole ? "####0" : "####0.0";
    for (int i = 1; i <= protos; ++i) {
      for (int j = 1; j <= protos; ++j) at(j, i) = formatPicture(pairCell(ws, weighted, i, j), count);
      at(protos + 1, i) = formatPicture(g.row[ui(i)], count);
      at(i, protos + 1) = formatPicture(g.col[ui(i)], count);
    }
    at(protos + 1, protos + 1) = formatPicture(g.total, whole ? "######0" : "######0.0");
    return cells;
  }
  // With no respondents every proportion is 0 rather than 0 / 0.
  const long double m = g.m;
  // Row, column and cell values are turned into shares of the respondents, or weighted of their
  // weight.
  const auto share = [m](long double v) { return m > 0 ? v / m : 0.0L; };
  for (int i = 1; i <= protos; ++i) {
    const long double a = share(g.row[ui(i)]);
    for (int j = 1; j <= protos; ++j) {
      const long double b = share(g.col[ui(j)]);
      const long double p = share(pairCell(ws, weighted, i, j));
      const long double ab = a * b;
      // When a margin share is 0, the divisor is set to 1 so that the cell shows the plain scaled
      // difference and not a division by zero.
      const long double q = ab > 0 ? std::sqrt(ab) : 1.0L;
      // The deviation is sqrt(m) * (p - a*b) / sqrt(a*b). For example, with m = 100, a = 0.5, b =
      // 0.4 and p = 0.3, this gives 10 * 0.1 / 0.447 = 2.236.
      at(j, i) = formatPicture(std::sqrt(m) * (p - ab) / q, "##0.000");
    }
    at(protos + 1, i) = formatPicture(a, "###0.000");
    at(i, protos + 1) = formatPicture(share(g.col[ui(i)]), "###0.000");
  }
  at(protos + 1, protos + 1) = formatPicture(share(g.total), "####0.000");
  return cells;
}

namespace {

void crosstabulate(Context& ctx, bool absFreq) {
  Workspace& ws = ctx.ws;
  Shell& sh = ctx.shell;
  refuseLabelsOfEarlierData(ctx, "class labels");
  requireCurrentLabels(ws);
  // The answer names two blocks joined by '&'; spaces are removed first, so "1 & 2" reads like
  // "1&2".
  std::string answer = sh.inputBox("Prepare crosstabulation", "Define the pair you want to see", "1&2");
  std::erase(answer, ' ');
  const std::size_t amp = answer.find('&');
  // The split is at the first '&'. Without one, the first text is empty and the whole answer
  // becomes the second.
  ws.FirstBlockText = amp == std::string::npos ? std::string() : answer.substr(0, amp);
  ws.SecondBlockText = amp == std::string::npos ? answer : answer.substr(amp + 1);
  // The texts stay in the workspace, because the similarity message, the table header and the
  // weighted margins read them again later.
  const auto a = parseInteger(ws.FirstBlockText);
  if (!a) invalidInteger(ws.FirstBlockText);
  const auto b = parseInteger(ws.SecondBlockText);
  if (!b) invalidInteger(ws.SecondBlockText);
  // The block numbers are checked against BlockSize as stored. Out-of-range numbers ask the user
  // to retype and change no counts.
  const int k = ws.BlockSize;
  if (*a < 1 || *a > k || *b < 1 || *b > k) {
    sh.message("Retype. 1 <= values <= " + plain(k) + ", connected with & expected.");
    return;
  }
  const int leftOut = countPairCrossTab(ws, *a, *b);
  if (leftOut > 0)
    sh.message(plain(leftOut) + " respondent(s) left out of the table: a class label outside 1.." +
               plain(clampedPrototypes(ws)) + ".");
  sh.enableMenu(MenuItem::Frequencyofprototypesforpairofblocks1, true);
  // The display flag is set only after counting, so a refused entry keeps the previous display.
  ws.PairShowsAbsFreq = absFreq;
  sh.message("Ready to show prototypes in pairwise blocks table.");
  // The table is shown at once, through the same handler as the Show menu item.
  frequencyofprototypesforpairofblocks1Click(ctx);
}

}  // namespace

void absfrequencies1Click(Context& ctx) { crosstabulate(ctx, true); }
void standardizeddeviations1Click(Context& ctx) { crosstabulate(ctx, false); }

void frequencyofprototypesforpairofblocks1Click(Context& ctx) {
  // The window's creation shows the similarity before the window itself.
  const std::string weight = dataWeightName(ctx);
  // The similarity coefficient is reported only with the counts display, before the table opens.
  if (ctx.ws.PairShowsAbsFreq) ctx.shell.message(similarityMessage(ctx.ws, weight));
  ctx.shell.showPairTable(pairTableCells(ctx.ws, weight));
}

}  // namespace volmar
