#pragma once

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace volmar {

// The shortest text that reads back to the same double: whole numbers up to
// 2^53 in full, without an exponent (a 16-digit panel ID stays what it is),
// anything else in the shortest round-trip form. Header-only, so that the
// reader process shares it without linking the core.
inline std::string exactNumberText(double v) {
  char buf[64];
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) <= 9007199254740992.0) {
    const int n = std::snprintf(buf, sizeof buf, "%.0f", v);
    return std::string(buf, static_cast<std::size_t>(n));
  }
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

}  // namespace volmar
