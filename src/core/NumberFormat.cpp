/*
 * Formats numbers as text in two ways: through a picture of '0' and '#' placeholders with an
 * optional negative section after ';', and in a general form with 15 significant digits. Both
 * start from toDecimal, which turns the value into significant digits and a decimal exponent using
 * printf's %Le. The picture path then rounds with roundDecimal to the section's fraction
 * placeholders and lays the digits into the section, copying every other character as it stands.
 */
#include "core/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace volmar {

namespace {

// Decimal digits of |value| to `precision` significant digits:
// digits (no leading zeros, at least one) and the decimal exponent, so that
// |value| = 0.d1d2d3... * 10^exponent. Zero gives digits "" and exponent 0.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal toDecimal(long double value, int precision) {
  Decimal d;
  value = std::fabs(value);
  if (value == 0) return d;
  char buf[64];
  // precision - 1 digits after the point give precision significant digits; example: 123.45 at 5
  // prints "1.2345e+02", read back as digits "12345" and exponent 3.
  std::snprintf(buf, sizeof buf, "%.*Le", precision - 1, value);
  // buf: d.ddddde[+-]xx
  std::string mant;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') mant.push_back(*p);
  int e = (*p == 'e') ? std::atoi(p + 1) : 0;
  // One more than printf's exponent, because the mantissa is read as 0.d1d2... rather than
  // d1.d2...
  d.exponent = e + 1;
  while (!mant.empty() && mant.back() == '0') mant.pop_back();
  d.digits = mant;
  return d;
}

// Rounds the decimal to `decimals` digits after the point, halves away from
// zero. Afterwards digits.size() <= exponent + decimals.
void roundDecimal(Decimal& d, int decimals) {
  if (d.digits.empty()) return;
  const int keep = d.exponent + decimals;  // digits to keep
  if (keep >= static_cast<int>(d.digits.size())) return;
  // The digit that decides the rounding lies before the first significant digit, so it is a 0 and
  // the value rounds to zero.
  if (keep < 0) {
    d.digits.clear();
    d.exponent = 0;
    return;
  }
  // Only the first dropped digit decides, and halves go up in magnitude; example: "12345" with
  // exponent 3 and 1 decimal gives keep 4, and '5' turns "1234" into "1235", i.e. 123.5.
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
      d.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    // The carry ran past the first digit (all nines, or keep 0): a '1' goes in front with one more
    // integer place; example: 0.06 at 1 decimal has keep 0 and becomes "1" with exponent 0, i.e.
    // 0.1.
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    } else {
      ++d.digits[static_cast<std::size_t>(i)];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

bool isPlaceholder(char c) { return c == '0' || c == '#'; }

}  // namespace

std::string formatPicture(long double value, std::string_view picture) {
  std::string_view section = picture;
  // Negative zero is not treated as negative.
  bool negative = std::signbit(value) && value != 0;
  const std::size_t semi = picture.find(';');
  bool useSecond = false;
  if (semi != std::string_view::npos) section = picture.substr(0, semi);

  // Layout of the section.
  const std::size_t point = section.find('.');
  const std::size_t intEnd = point == std::string_view::npos ? section.size() : point;
  int intPlaces = 0, minInt = 0;
  bool seenZero = false;
  // places counts integer placeholders, minimum those from the first '0' on (so "#0" gives 1 and
  // "0#" gives 2), decPlaces the fraction placeholders, and minDec the position of the last '0'
  // among them.
  auto analyse = [&](std::string_view s, std::size_t end, int& places, int& minimum, int& decPlaces, int& minDec) {
    places = minimum = decPlaces = minDec = 0;
    bool zero = false;
    for (std::size_t i = 0; i < end; ++i) {
      if (!isPlaceholder(s[i])) continue;
      ++places;
      if (s[i] == '0') zero = true;
      if (zero) ++minimum;
    }
    if (end < s.size()) {
      for (std::size_t i = end + 1; i < s.size(); ++i) {
        if (!isPlaceholder(s[i])) continue;
        ++decPlaces;
        if (s[i] == '0') minDec = decPlaces;
      }
    }
  };
  (void)seenZero;
  int decPlaces = 0, minDec = 0;
  analyse(section, intEnd, intPlaces, minInt, decPlaces, minDec);

  // The first section's decimal places decide whether the value rounds to zero; such a value is
  // then shown unsigned with the first section.
  Decimal d = toDecimal(value, 18);
  roundDecimal(d, decPlaces);
  if (d.digits.empty()) negative = false;  // rounds to zero: no sign

  if (negative && semi != std::string_view::npos) {
    useSecond = true;
    // In the negative section the literals carry the sign, so no '-' is added; the value is
    // rounded again to that section's places.
    section = picture.substr(semi + 1);
    const std::size_t p2 = section.find('.');
    const std::size_t e2 = p2 == std::string_view::npos ? section.size() : p2;
    analyse(section, e2, intPlaces, minInt, decPlaces, minDec);
    d = toDecimal(value, 18);
    roundDecimal(d, decPlaces);
  }

  // Integer and fraction digit strings.
  std::string intDigits, fracDigits;
  if (!d.digits.empty()) {
    if (d.exponent > 0) {
      for (int i = 0; i < d.exponent; ++i)
        intDigits.push_back(i < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(i)] : '0');
      if (static_cast<int>(d.digits.size()) > d.exponent)
        fracDigits = d.digits.substr(static_cast<std::size_t>(d.exponent));
    } else {
      // Example: digits "15" with exponent -1 give the fraction "015", i.e. 0.015.
      fracDigits = std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
    }
  }
  while (static_cast<int>(intDigits.size()) < minInt) intDigits.insert(intDigits.begin(), '0');
  while (static_cast<int>(fracDigits.size()) < minDec) fracDigits.push_back('0');

  // Walk the section: literals are copied, placeholders take digits.
  const std::size_t sectPoint = section.find('.');
  const std::size_t sectIntEnd = sectPoint == std::string_view::npos ? section.size() : sectPoint;
  std::string out;
  if (negative && !useSecond) out.push_back('-');
  // Negative when there are fewer digits than placeholders, so the leading placeholders print
  // nothing; example: "1234" in "#0" gives extra 2, so "12" goes out at the first placeholder,
  // then '3' and '4'.
  const int extra = static_cast<int>(intDigits.size()) - intPlaces;  // digits beyond the placeholders
  int placeIndex = 0;                                                // integer placeholders seen so far
  int fracIndex = 0;
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (i < sectIntEnd) {
      if (isPlaceholder(c)) {
        if (placeIndex == 0 && extra > 0) out.append(intDigits, 0, static_cast<std::size_t>(extra));
        const int digitPos = placeIndex + extra;  // index into intDigits
        if (digitPos >= 0 && digitPos < static_cast<int>(intDigits.size()))
          out.push_back(intDigits[static_cast<std::size_t>(digitPos)]);
        ++placeIndex;
      } else {
        out.push_back(c);
      }
    } else if (i == sectIntEnd) {
      // The point is written only when fraction digits remain, so "0.##" shows 3 as "3".
      if (!fracDigits.empty()) out.push_back('.');
    } else if (isPlaceholder(c)) {
      if (fracIndex < static_cast<int>(fracDigits.size()))
        out.push_back(fracDigits[static_cast<std::size_t>(fracIndex)]);
      ++fracIndex;
    } else {
      out.push_back(c);
    }
  }
  if (intPlaces == 0 && !intDigits.empty()) {
    // A picture without integer placeholders still shows the integer part,
    // in front of the point.
    const std::size_t at = out.find('.');
    out.insert(at == std::string::npos ? out.size() : at, intDigits);
  }
  return out;
}

std::string formatGeneral(long double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  Decimal d = toDecimal(value, 15);
  if (d.digits.empty()) return "0";
  std::string out;
  if (value < 0) out.push_back('-');
  const int n = static_cast<int>(d.digits.size());
  // Exponent form when the rounded value is at least 1e15 or below 1e-5: 1e15 has digits "1" and
  // exponent 16 and is written "1E15", while 0.00001 has exponent -4 and stays "0.00001".
  if (d.exponent > 15 || d.exponent < -4) {
    out.push_back(d.digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(d.digits, 1);
    }
    out.push_back('E');
    out += std::to_string(d.exponent - 1);
  } else if (d.exponent <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent), '0');
    out += d.digits;
  } else {
    // Fewer digits than integer places are padded with zeros; example: digits "12" with exponent 4
    // give "1200".
    if (n <= d.exponent) {
      out += d.digits;
      out.append(static_cast<std::size_t>(d.exponent - n), '0');
    } else {
      out.append(d.digits, 0, static_cast<std::size_t>(d.exponent));
      out.push_back('.');
      out.append(d.digits, static_cast<std::size_t>(d.exponent));
    }
  }
  return out;
}

}  // namespace volmar
