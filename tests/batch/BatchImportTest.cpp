// volmar-batch on survey data: import the sample CSV, train, save the
// segments with IDs and merge them back into the original rows by ID.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "BatchProcess.h"
#include "support/RScript.h"

using namespace volmar::test;

namespace {

// VOLMAR_SAMPLE_DATA_DIR comes from the build; the sample CSV is separated by semicolons.
std::string samplePath() { return std::string(VOLMAR_SAMPLE_DATA_DIR) + "/survey-sample.csv"; }

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Keeps empty fields: "a;;b" gives {"a", "", "b"}, and a trailing separator adds a final empty
// field.
std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t next = line.find(sep, pos);
    fields.push_back(line.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
    if (next == std::string::npos) return fields;
    pos = next + 1;
  }
}

TEST(BatchImport, ImportTrainSaveSegmentsAndMergeBackById) {
  TempDir dir;
  const std::string segments = dir.file("segments.csv");
  // missing=99 makes the code 99 count as missing. reps=2 saves two segment columns per case.
  const BatchResult r = runScript(dir,
                                  "import " + samplePath() +
                                      " id=resp_id vars=price,quality,service,design missing=99\n"
                                      "parameterize lower=2 upper=2 trials=3 epochs=5 reps=2\n"
                                      "train\n"
                                      "show prototypes\n"
                                      "save segments " +
                                      segments + "\n",
                                  {"--seed", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 40 rows in the file, 4 of them with a blank or a 99, leaving 36 cases.
  EXPECT_TRUE(contains(r.err,
                       "message: 36 cases read, 4 left out for missing values (40 rows in the file).\n"
                       "message: Missing most often: quality (2), price (1), design (1).\n"))
      << r.err;
  EXPECT_TRUE(contains(r.err, "message: Segments with IDs written.\n"));
  // The prototypes table names the variables over their numbers.
  EXPECT_TRUE(contains(r.out, "name:\tprice\tquality\tservice\tdesign\n")) << r.out;

  // Merge: every row of the original file finds its row of segments by ID.
  std::map<std::string, std::vector<std::string>> byId;
  const auto seg = splitLines(readFile(segments));
  // 41 lines: a header plus one line for each of the 40 rows, left-out rows included, so every row
  // can be merged by ID.
  ASSERT_EQ(seg.size(), 41u);
  // splitLines breaks at "\n", so each CRLF line keeps its "\r".
  EXPECT_EQ(seg[0], "resp_id,segment_r1,segment_r2\r");
  for (std::size_t i = 1; i < seg.size(); ++i) {
    ASSERT_TRUE(seg[i].ends_with("\r"));
    auto f = split(seg[i].substr(0, seg[i].size() - 1), ',');
    ASSERT_EQ(f.size(), 3u);
    const std::string id = f[0];
    // emplace returns false for an ID already seen, so a duplicate ID fails here.
    EXPECT_TRUE(byId.emplace(id, std::vector<std::string>(f.begin() + 1, f.end())).second) << id;
  }
  const auto original = splitLines(readFile(samplePath()));
  int complete = 0;
  for (std::size_t i = 1; i < original.size(); ++i) {
    // Drops the trailing "\r" and splits the semicolon fields; the first field is the ID.
    const auto f = split(original[i].substr(0, original[i].size() - 1), ';');
    const auto it = byId.find(f[0]);
    ASSERT_NE(it, byId.end()) << f[0];
    // A row counts as incomplete if it has an empty field or a 99 between fields or at the end of
    // the line.
    const bool missing =
        original[i].find(";;") != std::string::npos || contains(original[i], ";99;") || contains(original[i], ";99\r");
    for (const std::string& label : it->second) {
      if (missing) {
        // Left-out rows get an empty segment; kept rows get 1 or 2, because two prototypes were
        // trained.
        EXPECT_EQ(label, "") << f[0];
      } else {
        EXPECT_TRUE(label == "1" || label == "2") << f[0] << ": " << label;
      }
    }
    complete += !missing;
  }
  EXPECT_EQ(complete, 36);
}

// The SPSS sample through the whole chain: import, train, segments saved as
// .sav, and R's haven merges them into the original file by ID.
TEST(BatchImport, SpssFileInSegmentsOutMergedByRHaven) {
  TempDir dir;
  const std::string sample = std::string(VOLMAR_SAMPLE_DATA_DIR) + "/survey-sample.sav";
  const std::string segments = dir.file("segments.sav");
  const BatchResult r = runScript(dir,
                                  "import " + sample +
                                      " id=resp_id vars=price,quality,service,design\n"
                                      "parameterize lower=2 upper=2 trials=3 epochs=5 reps=2\n"
                                      "train\n"
                                      "save segments " +
                                      segments + "\n",
                                  {"--seed", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "message: 36 cases read, 4 left out for missing values (40 rows in the file).\n"))
      << r.err;
  // merge with all = TRUE keeps unmatched rows, so nrow 40 shows each original row met a segments
  // row. Kept cases must have segments and left-out ones must not, in both replications.
  const std::string merged = runR(dir, "orig <- read_sav('" + sample + "')\nseg <- read_sav('" + segments + R"(')
m <- merge(orig, seg, by = "resp_id", all = TRUE)
complete <- complete.cases(zap_missing(orig[, c("price", "quality", "service", "design")]))
stopifnot(nrow(m) == 40, nrow(seg) == 40)
m <- m[match(orig$resp_id, m$resp_id), ]
stopifnot(identical(!is.na(m$segment_r1), complete), identical(!is.na(m$segment_r2), complete))
stopifnot(all(m$segment_r1[complete] %in% 1:2))
cat(sum(complete), "merged;", as.character(attr(seg$segment_r1, "label")), ";",
    names(attr(seg$segment_r2, "labels")), "
")
)");
  // cat separates its items with spaces, which gives the spaces around ";" and after the last
  // label.
  EXPECT_EQ(merged, "36 merged; Segment of 2 prototypes, replication 1 of 2 ; Segment 1 Segment 2 \n");
}

TEST(BatchImport, RefusalsNameTheLineAndEndTheScript) {
  TempDir dir;
  const std::string ragged = dir.write("ragged.csv", "id,a\n1,2\n2\n");
  BatchResult r = runScript(dir, "import " + ragged + "\nparameterize\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "message: Line 3 has 1 fields; the header line has 2.\nmessage: Nothing was imported.\n"))
      << r.err;
  // Nothing was imported: the parameter dialog stays disabled.
  r = runScript(dir, "save segments " + dir.file("s.csv") + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "message: There are no segments to save yet.\n")) << r.err;
  // Segments of data read before are not the segments of the data held.
  r = runScript(dir, "open " + irisPath() + " vars=4\nparameterize lower=2 upper=2 epochs=2\ntrain\nopen " +
                         irisPath() + " vars=4\nsave segments " + dir.file("old.csv") + "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      contains(r.err, "message: The segments held belong to the data read before;\nmessage: train or recall first.\n"))
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("old.csv")));
  // blocksize= without kind=kblocks is a usage error, with status 2, not a refused command with
  // status 1.
  r = runScript(dir, "import " + ragged + " blocksize=2\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(contains(r.err, "blocksize= needs kind=kblocks")) << r.err;
}

// A German spreadsheet's export through volmar-batch: Windows-1252 names,
// a thousands point, a text missing code, a column of comments and empty
// columns at the end. Without thousands= the prices are left out, and the
// report says why; with it, the variables view shows what came in.
TEST(BatchImport, AGermanSpreadsheetExportComesInAsMeant) {
  TempDir dir;
  // The header holds bytes that are not UTF-8. Prices mix a thousands point (1.234) with a comma
  // decimal (2,5). DK is a text missing code, Kommentar holds words, and ";;" leaves two empty
  // columns at the end of each line.
  const std::string csv = dir.write("welle.csv",
                                    "Nr;Gr\xF6\xDF"
                                    "e;Preis;Zufriedenheit;Kommentar;;\r\n"
                                    "1;1,5;1.234;DK;gut;;\r\n2;2,5;2,5;3;schlecht;;\r\n3;3;3;4;ok;;\r\n");
  // Without thousands=, Preis is left out for its "1.234", yet the import succeeds, so the status
  // is 0.
  BatchResult r = runScript(dir, "import " + csv + " id=Nr missing=DK\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(contains(r.err,
                       "message: Left out: 'Preis' holds '1.234' (line 2), which has a point, but the decimal "
                       "mark is the comma; if points group thousands, import with thousands=point.\n"))
      << r.err;
  // With thousands=point, 1.234 becomes 1234, so Preis is 1234, 2.5 and 3: mean 1239.5 / 3 =
  // 413.167. DK makes one Zufriedenheit value missing, leaving 3 and 4 with mean 3.5. The name
  // comes out re-encoded as UTF-8.
  r = runScript(
      dir, "import " + csv + " id=Nr missing=DK thousands=point\nshow variables file=" + dir.file("vars.csv") + "\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "message: The file is not UTF-8 text: it was read as Windows-1252")) << r.err;
  EXPECT_TRUE(contains(r.err, "message: Left out: 'Kommentar' holds text ('gut' on line 2).\n")) << r.err;
  EXPECT_TRUE(contains(r.err, "2 columns without a name or a value at the end of the lines were left out.")) << r.err;
  EXPECT_EQ(r.out,
            "name\tlabel\ttype\tvalid\tmissing\tmean\tSD\tminimum\tmaximum\tvalue labels\n"
            "Gr\xC3\xB6\xC3\x9F"
            "e\t\tnumber\t3\t0\t2.33333\t0.763763\t1.5\t3\t0\n"
            "Preis\t\tnumber\t3\t0\t413.167\t710.863\t2.5\t1234\t0\n"
            "Zufriedenheit\t\tnumber\t2\t1\t3.5\t0.707107\t3\t4\t0\n");
  EXPECT_TRUE(std::filesystem::exists(dir.file("vars.csv")));
  // A second write needs replace=yes and leaves the file as it was.
  r = runScript(
      dir, "import " + csv + " id=Nr missing=DK thousands=point\nshow variables file=" + dir.file("vars.csv") + "\n");
  // vars.csv exists from the run before, so writing it again without replace=yes is refused with
  // status 1.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "exists and was not replaced; add replace=yes")) << r.err;
}

}  // namespace
