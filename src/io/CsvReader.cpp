#include "io/CsvReader.h"

#include <csv.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace volmar::io {

namespace {

constexpr std::string_view Bom = "\xEF\xBB\xBF";

// Blanks around an unquoted field are kept: the number rules decide about
// them, and a tab may be the separator itself.
int noSpace(unsigned char) { return 0; }

// Feeds the parser one line at a time, so that every record knows the line
// it starts on, and collects the fields of the record in progress.
class Parser {
 public:
  Parser(char separator, const std::function<bool(const CsvRecord&)>& onRecord) : onRecord_(onRecord) {
    csv_init(&p_, CSV_STRICT | CSV_STRICT_FINI);
    csv_set_delim(&p_, static_cast<unsigned char>(separator));
    csv_set_space_func(&p_, noSpace);
    record_.separator = separator;
  }
  ~Parser() { csv_free(&p_); }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  bool stopped() const { return stopped_; }

  // One line of the file with its line end (the last may lack one).
  void line(std::string_view text) {
    ++line_;
    if (stopped_) return;
    if (between_) {
      // Empty lines (or lines of blanks) between records are no records.
      if (text.find_first_not_of(" \r\n") == std::string_view::npos) return;
      between_ = false;
      record_.line = line_;
      if (splitPlain(text)) return;
    }
    if (csv_parse(&p_, text.data(), text.size(), onField, onEnd, this) != text.size())
      throw CsvError("Line " + std::to_string(line_) + " is not valid CSV: " + describe(csv_error(&p_)));
  }

  void finish() {
    if (stopped_) return;
    if (csv_fini(&p_, onField, onEnd, this) != 0)
      throw CsvError("Line " + std::to_string(record_.line) +
                     " is not valid CSV: a field in quotes is not closed before the end of the file");
  }

 private:
  // A record on one line without quotes splits at every separator; the
  // parser is needed only for quotes (and for a carriage return inside the
  // line, which it takes as a line end). Most survey exports are such lines,
  // and splitting them here saves most of the reading time.
  bool splitPlain(std::string_view text) {
    std::string_view body = text;
    if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
    // One pass over the bytes: fields are short, so a plain loop beats a
    // library search per field.
    const char sep = record_.separator;
    const char* p = body.data();
    const char* const end = p + body.size();
    for (const char* q = p; q != end; ++q)
      if (*q == '"' || *q == '\r') return false;
    const char* start = p;
    for (; p != end; ++p) {
      if (*p != sep) continue;
      onField(const_cast<char*>(start), static_cast<std::size_t>(p - start), this);
      start = p + 1;
    }
    onField(const_cast<char*>(start), static_cast<std::size_t>(end - start), this);
    onEnd(0, this);
    return true;
  }

  static std::string describe(int error) {
    if (error == CSV_EPARSE) return "a quote inside a field must be written twice, and the field be put in quotes";
    if (error == CSV_ENOMEM || error == CSV_ETOOBIG) return "a field is too long";
    return csv_strerror(error);
  }

  static void onField(void* data, std::size_t len, void* self) {
    auto& me = *static_cast<Parser*>(self);
    if (me.stopped_) return;
    if (me.count_ == me.store_.size()) me.store_.emplace_back();
    me.store_[me.count_++].assign(static_cast<const char*>(data), len);
  }

  static void onEnd(int, void* self) {
    auto& me = *static_cast<Parser*>(self);
    if (me.stopped_) return;
    me.record_.fields.resize(me.count_);
    for (std::size_t i = 0; i < me.count_; ++i) me.record_.fields[i].swap(me.store_[i]);
    if (!me.onRecord_(me.record_)) me.stopped_ = true;
    for (std::size_t i = 0; i < me.count_; ++i) me.record_.fields[i].swap(me.store_[i]);
    me.count_ = 0;
    me.between_ = true;
  }

  csv_parser p_{};
  const std::function<bool(const CsvRecord&)>& onRecord_;
  std::vector<std::string> store_;
  std::size_t count_ = 0;
  CsvRecord record_;
  int line_ = 0;
  bool between_ = true;
  bool stopped_ = false;
};

// Splits a text into lines (each with its LF) and hands them to the parser;
// returns what is left after the last LF.
std::string_view feedLines(Parser& parser, std::string_view text) {
  while (!text.empty() && !parser.stopped()) {
    const std::size_t nl = text.find('\n');
    if (nl == std::string_view::npos) return text;
    parser.line(text.substr(0, nl + 1));
    text.remove_prefix(nl + 1);
  }
  return {};
}

// Windows-1252 at 0x80..0x9F (the five bytes it leaves undefined are taken
// as the Latin-1 control characters, as browsers do).
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the valid UTF-8 sequence at the start of `s` (1..4), 0 when
// it is not valid, -1 when `s` ends inside a sequence that may be valid.
int utf8Length(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  int n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (int i = 1; i < n; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -1;
    const unsigned char x = b(static_cast<std::size_t>(i));
    if (i == 1 ? (x < lo || x > hi) : (x < 0x80 || x > 0xBF)) return 0;
  }
  return n;
}

// Turns the file's bytes into UTF-8 piece by piece; the bytes of a
// character cut at the end of a piece wait for the next one. Counts line
// ends so that a byte that is no text of the encoding is reported with its
// line.
class Decoder {
 public:
  explicit Decoder(TextEncoding e) : e_(e) {}

  // Appends the text of `bytes` (after what was kept back) to `out`.
  void decode(std::string_view bytes, std::string& out, bool last) {
    std::string joined;
    if (!kept_.empty()) {
      joined = kept_ + std::string(bytes);
      bytes = joined;
      kept_.clear();
    }
    std::size_t i = 0;
    switch (e_) {
      case TextEncoding::Windows1252:
      case TextEncoding::Latin1:
        while (i < bytes.size()) {
          // Runs of ASCII go across as they are.
          std::size_t j = i;
          while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 0x80) ++j;
          out.append(bytes.substr(i, j - i));
          if (j == bytes.size()) break;
          const auto c = static_cast<unsigned char>(bytes[j]);
          appendUtf8(out, e_ == TextEncoding::Windows1252 && c < 0xA0 ? Cp1252High[c - 0x80] : char32_t{c});
          i = j + 1;
        }
        return;
      case TextEncoding::Utf16LE:
      case TextEncoding::Utf16BE:
        for (; i + 1 < bytes.size(); i += 2) {
          const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
          const char32_t unit = e_ == TextEncoding::Utf16LE ? (char32_t{b} << 8 | a) : (char32_t{a} << 8 | b);
          if (high_ != 0) {
            if (unit < 0xDC00 || unit > 0xDFFF) fail("UTF-16");
            appendUtf8(out, 0x10000 + ((high_ - 0xD800) << 10) + (unit - 0xDC00));
            high_ = 0;
          } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_ = unit;
          } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            fail("UTF-16");
          } else {
            if (unit == '\n') ++lines_;
            appendUtf8(out, unit);
          }
        }
        if (i < bytes.size()) kept_.assign(bytes.substr(i));
        if (last && (!kept_.empty() || high_ != 0)) fail("UTF-16");
        return;
      default:
        while (i < bytes.size()) {
          // Eight ASCII bytes at a time: most survey files are all ASCII.
          while (i + 8 <= bytes.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
          }
          if (i == bytes.size()) break;
          const auto c = static_cast<unsigned char>(bytes[i]);
          if (c < 0x80) {
            ++i;
            continue;
          }
          const int n = utf8Length(bytes.substr(i));
          if (n < 0 && !last) break;
          if (n <= 0) {
            countLines(bytes.substr(0, i));
            fail("UTF-8");
          }
          i += static_cast<std::size_t>(n);
        }
        countLines(bytes.substr(0, i));
        out.append(bytes.substr(0, i));
        kept_.assign(bytes.substr(i));
        return;
    }
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    const std::string line = std::to_string(lines_ + 1);
    throw CsvNotUtf8("Line " + line + " is not " + what + " text.", lines_ + 1);
  }
  // UTF-8 counts its line ends only up to a failure (and per piece).
  void countLines(std::string_view done) { lines_ += static_cast<int>(std::count(done.begin(), done.end(), '\n')); }

  TextEncoding e_;
  std::string kept_;
  char32_t high_ = 0;
  int lines_ = 0;
};

std::string systemReason(const std::string& path, const char* reason) {
  return "Cannot read file \"" + path + "\": " + reason;
}

}  // namespace

namespace {

// The encoding of a text that starts with `piece` (asked for, or from a byte
// order mark, else UTF-8); the mark is taken off `piece`.
TextEncoding startOfText(std::string_view& piece, TextEncoding asked) {
  const auto starts = [&](std::string_view mark) { return piece.substr(0, mark.size()) == mark; };
  TextEncoding e = asked;
  if ((asked == TextEncoding::Detect || asked == TextEncoding::Utf8) && starts(Bom)) {
    piece.remove_prefix(Bom.size());
  } else if (asked == TextEncoding::Detect && (starts("\xFF\xFE") || starts("\xFE\xFF"))) {
    e = starts("\xFF\xFE") ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
    piece.remove_prefix(2);
  } else if ((asked == TextEncoding::Utf16LE && starts("\xFF\xFE")) ||
             (asked == TextEncoding::Utf16BE && starts("\xFE\xFF"))) {
    piece.remove_prefix(2);
  }
  return e == TextEncoding::Detect ? TextEncoding::Utf8 : e;
}

}  // namespace

char detectSeparator(std::string_view head) {
  constexpr std::size_t Candidates = std::size(CsvSeparators);
  // Fields per record for each candidate, over the first records; and how
  // often each occurs outside quotes in the header line.
  constexpr std::size_t MaxRecords = 20;
  std::array<std::vector<std::size_t>, Candidates> fields;
  std::array<int, Candidates> inHeader{};
  for (std::size_t k = 0; k < Candidates; ++k) {
    bool quoted = false;
    std::size_t count = 1;
    bool blank = true;
    for (std::size_t i = 0; i < head.size() && fields[k].size() < MaxRecords; ++i) {
      const char c = head[i];
      if (c == '"') quoted = !quoted;
      if (quoted) {
        blank = false;
        continue;
      }
      if (c == '\n') {
        // Empty lines are no records.
        if (!blank) fields[k].push_back(count);
        count = 1;
        blank = true;
        continue;
      }
      if (c != '\r' && c != ' ') blank = false;
      if (c == CsvSeparators[k]) {
        ++count;
        if (fields[k].empty()) ++inHeader[k];
      }
    }
    // The last line counts when the text ends without a line end.
    if (!blank && !quoted && fields[k].size() < MaxRecords) fields[k].push_back(count);
  }
  std::size_t best = Candidates;
  for (std::size_t k = 0; k < Candidates; ++k) {
    const auto& f = fields[k];
    if (f.size() < 2 || f[0] < 2 || std::count(f.begin(), f.end(), f[0]) != static_cast<std::ptrdiff_t>(f.size()))
      continue;
    if (best == Candidates || f[0] > fields[best][0]) best = k;
  }
  if (best < Candidates) return CsvSeparators[best];
  best = 0;
  for (std::size_t k = 1; k < Candidates; ++k)
    if (inHeader[k] > inHeader[best]) best = k;
  return CsvSeparators[best];
}

const char* encodingName(TextEncoding e) {
  switch (e) {
    case TextEncoding::Windows1252:
      return "Windows-1252";
    case TextEncoding::Latin1:
      return "Latin-1";
    case TextEncoding::Utf16LE:
      return "UTF-16LE";
    case TextEncoding::Utf16BE:
      return "UTF-16BE";
    default:
      return "UTF-8";
  }
}

char readCsvText(std::string_view bytes, char separator, const std::function<bool(const CsvRecord&)>& onRecord) {
  // The same text as a file of these bytes gives.
  Decoder decoder(startOfText(bytes, TextEncoding::Detect));
  std::string decoded;
  decoder.decode(bytes, decoded, true);
  const std::string_view text = decoded;
  if (separator == 0) separator = detectSeparator(text);
  Parser parser(separator, onRecord);
  const std::string_view rest = feedLines(parser, text);
  if (!rest.empty() && !parser.stopped()) parser.line(rest);
  parser.finish();
  return separator;
}

CsvFileInfo readCsv(const std::string& path, const CsvReadOptions& options,
                    const std::function<bool(const CsvRecord&)>& onRecord, std::size_t limit) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw CsvError(systemReason(path, std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) throw CsvError(systemReason(path, "not a regular file"));
  if (static_cast<std::size_t>(st.st_size) > limit)
    throw CsvError(systemReason(path, ("larger than " + std::to_string(limit >> 20) + " MB").c_str()));
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!f) throw CsvError(systemReason(path, std::strerror(errno)));

  // The file goes through in pieces: only the line being parsed and the
  // record being built are held, never the whole text. A small file takes a
  // piece of its own size (and one byte to see its end), not a megabyte
  // that would be cleared for every read.
  const std::size_t Piece =
      std::clamp(static_cast<std::size_t>(st.st_size) + 1, std::size_t{4096}, std::size_t{1} << 20);
  CsvFileInfo info;
  info.separator = options.separator;
  std::string bytes, text;
  std::unique_ptr<Decoder> decoder;
  std::unique_ptr<Parser> parser;
  std::size_t total = 0;
  for (;;) {
    bytes.resize(Piece);
    const std::size_t n = std::fread(bytes.data(), 1, Piece, f.get());
    bytes.resize(n);
    total += n;
    if (std::ferror(f.get())) throw CsvError(systemReason(path, std::strerror(errno)));
    if (total > limit)
      throw CsvError(systemReason(path, ("larger than " + std::to_string(limit >> 20) + " MB").c_str()));
    const bool atEnd = n == 0;
    std::string_view piece = bytes;
    if (!decoder) {
      info.encoding = startOfText(piece, options.encoding);
      decoder = std::make_unique<Decoder>(info.encoding);
    }
    decoder->decode(piece, text, atEnd);
    std::string_view rest = text;
    if (!parser) {
      // The first lines decide the separator: wait for enough of them.
      if (!atEnd && std::count(text.begin(), text.end(), '\n') < 21 && text.size() < Piece) continue;
      if (info.separator == 0) info.separator = detectSeparator(text);
      parser = std::make_unique<Parser>(info.separator, onRecord);
    }
    rest = feedLines(*parser, rest);
    if (parser->stopped()) return info;
    if (atEnd) {
      if (!rest.empty()) parser->line(rest);
      parser->finish();
      return info;
    }
    text.assign(rest);
  }
}

char readCsv(const std::string& path, char separator, const std::function<bool(const CsvRecord&)>& onRecord,
             std::size_t limit) {
  return readCsv(path, CsvReadOptions{separator, TextEncoding::Detect}, onRecord, limit).separator;
}

std::string csvField(std::string_view text, char separator) {
  const bool quote = text.find_first_of(std::string{separator, '"', '\r', '\n'}) != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace volmar::io
