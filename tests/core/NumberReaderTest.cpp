/*
 * Tests how NumberReader splits text into tokens and reads them as floats or 32-bit integers, and
 * how the free functions parseReal, isRealToken, isModestReal and the dialog-entry parsers judge
 * single tokens. parseReal converts a token at long double precision and returns an empty optional
 * when it cannot. readFloat must give exactly that value rounded to float, with overflow thrown as
 * NumberOutOfRange. Bad grammar is thrown as InvalidNumber, whose message names the line and
 * quotes the token. Text ends at its last byte or at a Ctrl-Z, and any read past the end gives 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/NumberReader.h"

using namespace volmar;

TEST(NumberGrammar, ReadsSignedDecimalAndExponentForms) {
  NumberReader in("1.5 .5 -2e3 +7 3. 1E-2 -0");
  EXPECT_EQ(in.readFloat(), 1.5f);
  EXPECT_EQ(in.readFloat(), 0.5f);
  EXPECT_EQ(in.readFloat(), -2000.0f);
  EXPECT_EQ(in.readFloat(), 7.0f);
  EXPECT_EQ(in.readFloat(), 3.0f);
  EXPECT_EQ(in.readFloat(), 0.01f);
  EXPECT_EQ(in.readFloat(), 0.0f);
}

TEST(NumberGrammar, RefusesCommasAndOtherTokens) {
  // Each string is one whole token. A trailing exponent sign, a lone sign or point, hex, and the
  // words nan and inf are all refused.
  for (const char* bad : {"1,5", "abc", "1.2.3", "--1", "1e", "e5", "+", ".", "1e+", "0x10", "nan", "inf"}) {
    NumberReader in(bad);
    EXPECT_THROW(in.readReal(), InvalidNumber) << bad;
  }
  // A default InvalidNumber carries only the heading; the messages checked further down add a
  // CRLF, then the line and the token.
  EXPECT_STREQ(InvalidNumber().what(), "Invalid numeric input");
}

TEST(NumberGrammar, ConvertsAtExtendedPrecisionThenRoundsToFloat) {
  // Correct rounding of the decimal text to long double.
  EXPECT_EQ(*parseReal("0.1"), 0.1L);
  EXPECT_EQ(*parseReal("123456789.123456789"), 123456789.123456789L);
  EXPECT_EQ(*parseReal("1e300"), 1e300L);
  // Twenty-three digits lie beyond any 64-bit integer, yet they still convert, rounded to the
  // nearest long double.
  EXPECT_EQ(*parseReal("12345678901234567890123"), 12345678901234567890123.0L);
  EXPECT_EQ(*parseReal("-0.000000000000000000000000000001"), -1e-30L);
  NumberReader in("16777217 0.30000001192092896");
  // 16777217 is 2^24 + 1, halfway between the floats 16777216 and 16777218; ties-to-even picks
  // 16777216.
  EXPECT_EQ(in.readFloat(), 16777216.0f);  // ties to even in 32 bits
  EXPECT_EQ(in.readFloat(), 0.3f);
}

// 1e39 fits a long double but exceeds the largest float, so readFloat throws instead of returning
// infinity.
TEST(NumberGrammar, RefusesValuesBeyondFloatRange) {
  NumberReader in("1e39");
  EXPECT_THROW(in.readFloat(), NumberOutOfRange);
}

TEST(NumberGrammar, SeparatorsAndEndOfText) {
  // The literal is split because a hex escape runs on through every hex digit, so "\x1f2" would be
  // one character.
  NumberReader in(
      " \t\r\n1\x01\x1f"
      "2\r3");
  EXPECT_EQ(in.readFloat(), 1.0f);
  EXPECT_EQ(in.readFloat(), 2.0f);
  EXPECT_EQ(in.readFloat(), 3.0f);  // a lone CR separates
  EXPECT_TRUE(in.eof());
  // Reading past the end does not throw; it yields 0.
  EXPECT_EQ(in.readFloat(), 0.0f);  // nothing left: reads as 0
}

TEST(NumberGrammar, CtrlZEndsTheText) {
  NumberReader in(
      "1 2\x1a"
      "3 4");
  EXPECT_EQ(in.readFloat(), 1.0f);
  EXPECT_EQ(in.readFloat(), 2.0f);
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(in.readFloat(), 0.0f);
}

TEST(NumberGrammar, EndTestDoesNotSkipSeparators) {
  // skipLine takes only the "\r\n" after 1. The second "\r\n" is still unread, so eof is false
  // until a read consumes it and returns 0.
  NumberReader in("1\r\n\r\n");
  in.readFloat();
  in.skipLine();
  EXPECT_FALSE(in.eof());  // a blank line is still text
  EXPECT_EQ(in.readFloat(), 0.0f);
  EXPECT_TRUE(in.eof());
}

TEST(NumberGrammar, IntegersAreSignedDigitsWithinThirtyTwoBits) {
  NumberReader in("3 -4 +5 2147483647 -2147483648");
  EXPECT_EQ(in.readInteger(), 3);
  EXPECT_EQ(in.readInteger(), -4);
  EXPECT_EQ(in.readInteger(), 5);
  EXPECT_EQ(in.readInteger(), 2147483647);
  // Written as a difference because 2147483648 does not fit an int, so its negation would not be
  // an int literal.
  EXPECT_EQ(in.readInteger(), -2147483647 - 1);
  for (const char* bad : {"1.0", "1e2", "x"}) {
    NumberReader b(bad);
    EXPECT_THROW(b.readInteger(), InvalidNumber) << bad;
  }
  NumberReader big("2147483648");
  EXPECT_THROW(big.readInteger(), NumberOutOfRange);
}

TEST(NumberGrammar, DialogEntriesMayHaveSurroundingBlanks) {
  EXPECT_EQ(*parseIntegerEntry(" 12 "), 12);
  EXPECT_EQ(*parseRealEntry(" 0.25"), 0.25L);
  EXPECT_FALSE(parseIntegerEntry(""));
  EXPECT_FALSE(parseIntegerEntry("1 2"));
  EXPECT_FALSE(parseRealEntry("0,3"));
}

TEST(NumberGrammar, FloatsEqualTheExtendedConversionRoundedToFloat) {
  // readFloat takes a shortcut for ordinary tokens; it must give exactly
  // the float of the extended-precision value, also next to midpoints.
  std::uint32_t s = 99;
  char buf[64];
  // Each round builds a token such as 1234.0567e-3 (mant 1234567, digits 4). The integer part has
  // at most 14 digits, the fraction is zero-padded to 0..8 places, and the exponent runs from -20
  // to 20.
  for (int i = 0; i < 200000; ++i) {
    s = s * 134775813u + 1u;
    const int digits = static_cast<int>(s % 9);
    s = s * 134775813u + 1u;
    const int exp = static_cast<int>(s % 41) - 20;
    s = s * 134775813u + 1u;
    const unsigned long long mant = (static_cast<unsigned long long>(s) << 21) % 100000000000000000ull;
    std::snprintf(buf, sizeof buf, "%llu.%0*de%d", mant / 1000, digits, static_cast<int>(mant % 1000) % 1000, exp);
    NumberReader in(buf);
    const float f = in.readFloat();
    // The reference is the long double conversion narrowed to float, so any double rounding in the
    // shortcut would show here.
    EXPECT_EQ(f, static_cast<float>(*parseReal(buf))) << buf;
  }
  // Decimal texts of float midpoints and their neighbours.
  for (const char* t : {"16777217", "16777219", "0.5000000298023223876953125", "1.00000005960464477539062",
                        "3.4028235677973366e38", "1.1754943508222875e-38"}) {
    NumberReader in(t);
    EXPECT_EQ(in.readFloat(), static_cast<float>(*parseReal(t))) << t;
  }
}

TEST(NumberGrammar, OverflowIsOutOfRangeAndUnderflowReadsAsZeroWhateverTheirSize) {
  const std::string digits5000(5000, '9');
  for (const std::string& big : {std::string("1e39"), std::string("-1e400"), std::string("1e5000"),
                                 std::string("1e999999999999"), digits5000, digits5000 + ".5e-3"}) {
    NumberReader in(big);
    EXPECT_THROW(in.readFloat(), NumberOutOfRange) << big.substr(0, 20);
    EXPECT_TRUE(isRealToken(big));
  }
  EXPECT_FALSE(parseReal("1e5000"));
  EXPECT_FALSE(parseReal(digits5000 + "0"));
  for (const char* tiny : {"1e-50", "1e-5000", "-1e-99999999", "0.0000e-7000"}) {
    NumberReader in(tiny);
    const float f = in.readFloat();
    EXPECT_EQ(f, 0.0f) << tiny;
    EXPECT_EQ(std::signbit(f), tiny[0] == '-') << tiny;
    // Every tiny token reads as a zero that keeps its sign. parseReal still holds 1e-50 as
    // nonzero, but the others become exact zero.
    EXPECT_EQ(*parseReal(tiny) == 0, std::string(tiny) != "1e-50") << tiny;
  }
  NumberReader ints("99999999999");
  EXPECT_THROW(ints.readInteger(), NumberOutOfRange);
}

TEST(NumberGrammar, ErrorsNameTheLineAndQuoteTheTokenCutTo40Characters) {
  // 45 x followed by the two-byte UTF-8 é.
  const std::string longToken = std::string(45, 'x') + "\xc3\xa9";
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"1 2\r\n3 4,5\r\n", "Invalid numeric input\r\nLine 2: '4,5' is not a number."},
      {"\n\n\n1e39", "Invalid numeric input\r\nLine 4: '1e39' is beyond the range of the values that can be held."},
      {"1\n" + longToken, "Invalid numeric input\r\nLine 2: '" + std::string(40, 'x') + "...' is not a number."},
      {std::string(39, 'x') + "\xc3\xa9",
       "Invalid numeric input\r\nLine 1: '" + std::string(39, 'x') + "...' is not a number."},
  };
  for (const Case& c : cases) {
    NumberReader in(c.text);
    try {
      // Each text fails within four reads; reaching ADD_FAILURE means nothing was thrown.
      for (int k = 0; k < 4; ++k) in.readFloat();
      ADD_FAILURE() << c.text;
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(NumberGrammar, TheQuickTestForPlainNumbersNeverContradictsTheConversion) {
  const struct {
    const char* token;
    bool modest;
  } cases[] = {
      {"1.5", true},
      {"-0", true},
      {"+12", true},
      {"1e-5", true},
      {"0e999999", true},
      {"1e3", false},
      {"1.2.3", false},
      {"abc", false},
      {"", false},
      {"NA", false},
      {".", false},
      {"12345678901234567890", false},
      {"1234567890123456789", true},
      {"0.00000000000000000000000000000001", false},
      {"1.0000000000000000000001", false},
      {"9e-27", true},
      {"9e-28", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(isModestReal(c.token), c.modest);
    // The quick test promises only one direction: a modest token converts and stays below 2^64.
    // Tokens it rejects may still be valid.
    if (!c.modest) continue;
    const auto v = parseReal(c.token);
    ASSERT_TRUE(v.has_value());
    EXPECT_LT(std::fabs(*v), 0x1p64L);
  }
}
