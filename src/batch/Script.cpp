/*
 * Turns script text into parsed command lines. Each line is checked for control characters and
 * split into words, honouring quotes, comments and key=value answers. The line's command is
 * matched by the longest leading phrase in the command table, and its positional words and answers
 * are then checked against that command's spec. Errors are collected line by line instead of
 * stopping at the first one, so every fault in a script is reported at once, and only lines that
 * pass reach ParsedScript::lines. usageOf builds the usage text that several error messages quote.
 */
#include "batch/Script.h"

#include <algorithm>

#include "core/NumberReader.h"

namespace volmar::batch {

// The transparent comparator lets the key be looked up without building a std::string; a key given
// with an empty value yields that empty text, not the fallback.
std::string ScriptLine::answer(std::string_view key, std::string_view fallback) const {
  const auto it = answers.find(key);
  return it != answers.end() ? it->second : std::string(fallback);
}

namespace {

// One word with its quotes removed; text keeps the whole word, key and '=' included.
struct Word {
  std::string text;
  // For key=value words: the length of the key; the value follows the '='.
  std::optional<std::size_t> keyLength;
};

// Keys are plain lowercase ASCII letters only, so "Type=x" or "max_n=3" stays a positional word.
bool isKeyName(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Splits one line into words; an error text for an unterminated quote.
std::optional<std::string> splitWords(std::string_view line, std::vector<Word>& words) {
  std::size_t i = 0;
  // '\r' counts as blank, so a CR LF line end leaves no stray character on the last word.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (true) {
    while (i < line.size() && blank(line[i])) ++i;
    // A '#' ends the line only at the start of a word; in "a#b" it is kept as text.
    if (i >= line.size() || line[i] == '#') return std::nullopt;
    Word w;
    bool quoted = false;
    std::optional<std::size_t> eq;
    // Quoted and unquoted pieces join into one word: abc"d e"f is the single word "abcd ef".
    while (i < line.size() && !blank(line[i])) {
      if (line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        // The caller drops the whole line on this error, together with the words already
        // collected.
        if (close == std::string_view::npos) return "a closing '\"' is missing";
        w.text.append(line.substr(i + 1, close - i - 1));
        quoted = true;
        i = close + 1;
        continue;
      }
      // eq is the offset of the first '=' met before any quoted piece: size=3 gives eq 4, and
      // after a quote an '=' is ordinary text.
      if (line[i] == '=' && !quoted && !eq) eq = w.text.size();
      w.text.push_back(line[i]);
      ++i;
    }
    // Only an unquoted lowercase name before the '=' makes an answer, so a
    // quoted file name may hold '=' freely.
    if (eq && isKeyName(std::string_view(w.text).substr(0, *eq))) w.keyLength = eq;
    words.push_back(std::move(w));
  }
}

// A control character in a line (other than the tab between words and the
// carriage return of a CR LF line end): it would cut a file name short or
// hide in a word.
std::optional<std::string> controlCharacterIn(std::string_view line) {
  // Only a carriage return at the very end is dropped; one inside the line is reported below.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  for (std::size_t k = 0; k < line.size(); ++k) {
    const auto c = static_cast<unsigned char>(line[k]);
    // Bytes 0 to 31 other than tab, and DEL, are refused; bytes 128 and up, as in UTF-8 text,
    // pass.
    if ((c < 32 && c != '\t') || c == 127) {
      static const char* hex = "0123456789ABCDEF";
      // The byte is printed as two hex digits, high nibble first, and the column is 1-based and
      // counted in bytes.
      return std::string("the line holds the control character 0x") + hex[c >> 4] + hex[c & 15] + " at column " +
             std::to_string(k + 1) + "; script lines cannot hold control characters";
    }
  }
  return std::nullopt;
}

// Splits a phrase on single spaces: "save prototypes" gives "save" and "prototypes". The views
// point into phrase.
std::vector<std::string_view> phraseWords(std::string_view phrase) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < phrase.size()) {
    const std::size_t sp = phrase.find(' ', i);
    const std::size_t end = sp == std::string_view::npos ? phrase.size() : sp;
    out.push_back(phrase.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

// Quotes each item and puts " or " before the last: a, b, c gives 'a', 'b' or 'c'. One item has no
// separator, and no items give empty text.
std::string joinQuoted(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) out += k + 1 == items.size() ? " or " : std::string(sep);
    out += "'" + items[k] + "'";
  }
  return out;
}

// The command the leading words name; the number of words it took.
const CommandSpec* matchCommand(const std::vector<Word>& words, std::span<const CommandSpec> table, std::size_t& taken,
                                std::string& error) {
  // Keeps the spec whose phrase matches the most leading words, so "save prototypes" wins over
  // "save" when both fit. A phrase word never matches a key=value word.
  const CommandSpec* best = nullptr;
  std::size_t bestLength = 0;
  for (const auto& spec : table) {
    const auto pw = phraseWords(spec.phrase);
    // Skipping phrases no longer than the best match so far keeps the first of several
    // equal-length matches in table order.
    if (pw.size() > words.size() || pw.size() <= bestLength) continue;
    bool match = true;
    for (std::size_t k = 0; k < pw.size() && match; ++k) match = !words[k].keyLength && words[k].text == pw[k];
    if (match) {
      best = &spec;
      bestLength = pw.size();
    }
  }
  if (best) {
    taken = bestLength;
    return best;
  }
  // Say what could have stood there.
  std::vector<std::string> alternatives;
  std::vector<std::string> firstWords;
  for (const auto& spec : table) {
    const std::string first(phraseWords(spec.phrase)[0]);
    if (first == words[0].text) alternatives.emplace_back(spec.phrase);
    if (std::find(firstWords.begin(), firstWords.end(), first) == firstWords.end()) firstWords.push_back(first);
  }
  if (!alternatives.empty()) {
    // With "stability global" and "stability merge" in the table, a line holding only "stability"
    // is told to use 'stability global' or 'stability merge'.
    error = quoteToken(words[0].text) + " must be followed by what to do: expected " + joinQuoted(alternatives, ", ");
  } else {
    error = "unknown command " + quoteToken(words[0].text) + "; expected one of " + joinQuoted(firstWords, ", ");
  }
  return nullptr;
}

std::optional<std::string> checkValue(const AnswerKey& key, const std::string& rawValue) {
  const std::string name(key.name);
  // Messages quote a long value only in part.
  const std::string value = rawValue.size() > QuotedTokenLength ? quoteToken(rawValue) : rawValue;
  // Every check reads rawValue; the shortened value only appears in messages.
  switch (key.kind) {
    // Only the form is checked: a number too large for the entry is the
    // dialog's to refuse, with the words it uses for every entry.
    case ValueKind::Integer:
      if (!isIntegerEntry(rawValue)) return name + "=" + value + ": expected an integer";
      return std::nullopt;
    case ValueKind::Real:
      if (!isRealEntry(rawValue)) return name + "=" + value + ": expected a number (with '.' as the decimal point)";
      return std::nullopt;
    case ValueKind::Choice: {
      // Choices are compared exactly, so "Yes" does not match "yes".
      if (std::find(key.choices.begin(), key.choices.end(), rawValue) != key.choices.end()) return std::nullopt;
      std::vector<std::string> c(key.choices.begin(), key.choices.end());
      return name + "=" + value + ": expected " + joinQuoted(c, ", ");
    }
    case ValueKind::Text:
      if (rawValue.empty()) return name + "= needs a value";
      return std::nullopt;
  }
  // Reached only when kind holds a value outside the enumeration, since every listed kind returns
  // above.
  return std::nullopt;
}

// Positional words written "[FILE]" may be left out; the others may not.
std::size_t requiredArguments(const CommandSpec& spec) {
  // Arguments "FILE" and "[FILE]" give 1.
  return static_cast<std::size_t>(std::count_if(spec.arguments.begin(), spec.arguments.end(),
                                                [](std::string_view a) { return !a.starts_with('['); }));
}

std::optional<std::string> parseLine(const std::vector<Word>& words, std::span<const CommandSpec> table,
                                     ScriptLine& out) {
  // Gives a clearer message than matchCommand would, which would report the whole key=value word
  // as an unknown command.
  if (words[0].keyLength) return "a line must start with a command, not the answer " + quoteToken(words[0].text);
  // The command is matched first, then each remaining word becomes an argument or an answer, then
  // missing arguments are checked, and spec.check runs last, so it only sees well-formed answers.
  std::size_t taken = 0;
  std::string error;
  out.spec = matchCommand(words, table, taken, error);
  if (!out.spec) return error;
  const CommandSpec& spec = *out.spec;
  const std::string name(spec.phrase);
  for (std::size_t k = taken; k < words.size(); ++k) {
    const Word& w = words[k];
    if (!w.keyLength) {
      // A last positional word written "FILE..." takes every further word.
      const bool repeated = !spec.arguments.empty() && spec.arguments.back().ends_with("...");
      // Extra positional words are refused unless the last argument repeats.
      if (out.arguments.size() >= spec.arguments.size() && !repeated)
        return "unexpected " + quoteToken(w.text) + "; expected " + usageOf(spec);
      // position stays on the last argument name, so every word taken by a repeated "FILE..." is
      // reported under it. A spec with no arguments has already returned above, so the subtraction
      // cannot wrap.
      const std::size_t position = std::min(out.arguments.size(), spec.arguments.size() - 1);
      // An empty word can only come from "" quotes, since blanks separate words.
      if (w.text.empty()) return "'" + name + "' needs a non-empty " + std::string(spec.arguments[position]);
      out.arguments.push_back(w.text);
      continue;
    }
    const std::string key = w.text.substr(0, *w.keyLength);
    // The value is everything after the key's '=': "a=b=c" gives key a and value "b=c".
    const std::string value = w.text.substr(*w.keyLength + 1);
    const auto it = std::find_if(spec.keys.begin(), spec.keys.end(), [&](const AnswerKey& a) { return a.name == key; });
    if (it == spec.keys.end()) {
      if (spec.keys.empty()) return "'" + name + "' takes no answers, but '" + key + "=' was given";
      std::vector<std::string> names;
      for (const auto& a : spec.keys) names.push_back(std::string(a.name) + "=");
      return "unknown answer '" + key + "=' for '" + name + "'; expected " + joinQuoted(names, ", ");
    }
    // A second answer with the same key is refused even when it repeats the same value.
    if (out.has(key)) return "'" + key + "=' is given twice";
    if (auto bad = checkValue(*it, value)) return *bad;
    out.answers.emplace(key, value);
  }
  // This is checked after all words, so answers may come before arguments; the message names the
  // first missing argument, such as FILE when none was given.
  if (out.arguments.size() < requiredArguments(spec))
    return "'" + name + "' needs " + std::string(spec.arguments[out.arguments.size()]) + "; expected " + usageOf(spec);
  if (spec.check) return spec.check(out);
  return std::nullopt;
}

}  // namespace

// Positional words are listed as written, then each answer in brackets: N for integers, X for
// reals, the placeholder for text, and choices joined by '|', as in [replace=yes|no].
std::string usageOf(const CommandSpec& spec) {
  std::string u(spec.phrase);
  for (auto a : spec.arguments) u += " " + std::string(a);
  for (const auto& k : spec.keys) {
    std::string value;
    switch (k.kind) {
      case ValueKind::Integer:
        value = "N";
        break;
      case ValueKind::Real:
        value = "X";
        break;
      case ValueKind::Text:
        value = std::string(k.placeholder);
        break;
      case ValueKind::Choice:
        for (auto c : k.choices) value += (value.empty() ? "" : "|") + std::string(c);
        break;
    }
    u += " [" + std::string(k.name) + "=" + value + "]";
  }
  return u;
}

ParsedScript parseScript(std::string_view text, std::span<const CommandSpec> table) {
  ParsedScript result;
  int number = 0;
  std::size_t pos = 0;
  // Line numbers start at 1 and count blank and comment lines too. A last line without '\n' still
  // counts, while a trailing '\n' starts no extra line.
  while (pos < text.size()) {
    ++number;
    const std::size_t nl = text.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    const std::string_view line = text.substr(pos, end - pos);
    // With no newline left, pos steps past the end and the loop stops.
    pos = end + 1;
    // The raw line is checked before quotes are read, so no control character can hide in a quoted
    // word.
    if (auto bad = controlCharacterIn(line)) {
      result.errors.push_back({number, *bad});
      continue;
    }
    std::vector<Word> words;
    if (auto bad = splitWords(line, words)) {
      result.errors.push_back({number, *bad});
      continue;
    }
    // A blank or comment-only line yields no words and is not an error.
    if (words.empty()) continue;
    ScriptLine parsed;
    parsed.line = number;
    if (auto bad = parseLine(words, table, parsed)) {
      result.errors.push_back({number, *bad});
      continue;
    }
    result.lines.push_back(std::move(parsed));
  }
  return result;
}

}  // namespace volmar::batch
