#include "SavLayout.h"

#include <algorithm>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Reads the file in order, with the byte order of the file, through a
// buffer of its own: the walk over compressed data asks for 8 bytes at a
// time, millions of times.
class Bytes {
 public:
  explicit Bytes(const std::string& path)
      : f_(std::fopen(path.c_str(), "rb"), std::fclose), buf_(std::size_t{1} << 16) {}
  bool open() const { return f_ != nullptr; }
  void setSwapped(bool s) { swapped_ = s; }

  // Reads n bytes; false when the file ends first (`got` tells how many came).
  bool read(void* to, std::size_t n, std::size_t* got = nullptr) {
    auto* out = static_cast<unsigned char*>(to);
    std::size_t done = 0;
    while (done < n) {
      if (pos_ == len_ && !fill()) break;
      const std::size_t k = std::min(n - done, len_ - pos_);
      std::memcpy(out + done, buf_.data() + pos_, k);
      pos_ += k;
      done += k;
    }
    if (got) *got = done;
    return done == n;
  }
  bool int32(std::int32_t& v) {
    unsigned char b[4];
    if (!read(b, 4)) return false;
    if (swapped_) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
    std::memcpy(&v, b, 4);
    return true;
  }
  // The offset of the next byte to read, and the size of the file; -1 when
  // the system cannot tell.
  long long position() {
    const long at = std::ftell(f_.get());
    return at < 0 ? -1 : static_cast<long long>(at) - static_cast<long long>(len_ - pos_);
  }
  long long size() {
    struct stat st {};
    return ::fstat(::fileno(f_.get()), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
  }
  bool skip(long long n) {
    if (n < 0) return false;
    const auto inBuffer = static_cast<long long>(len_ - pos_);
    if (n <= inBuffer) {
      pos_ += static_cast<std::size_t>(n);
      return true;
    }
    pos_ = len_ = 0;
    return std::fseek(f_.get(), static_cast<long>(n - inBuffer), SEEK_CUR) == 0;
  }

 private:
  bool fill() {
    pos_ = 0;
    len_ = std::fread(buf_.data(), 1, buf_.size(), f_.get());
    return len_ > 0;
  }

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f_;
  std::vector<unsigned char> buf_;
  std::size_t pos_ = 0, len_ = 0;
  bool swapped_ = false;
};

std::int32_t swapped32(std::int32_t v) {
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  std::swap(b[0], b[3]);
  std::swap(b[1], b[2]);
  std::memcpy(&v, b, 4);
  return v;
}

// Walks the dictionary records up to the data; returns the 8-byte slots of
// one case, or -1 when the records make no sense (ReadStat then reports).
long walkDictionary(Bytes& in) {
  long slots = 0;
  for (;;) {
    std::int32_t type = 0;
    if (!in.int32(type)) return -1;
    switch (type) {
      case 2: {  // a variable (or a continuation of a long string): one slot
        std::int32_t f[5];
        for (auto& x : f)
          if (!in.int32(x)) return -1;
        if (!in.skip(8)) return -1;  // name
        if (f[1] == 1) {             // label: its length, padded to 4
          std::int32_t len = 0;
          if (!in.int32(len) || len < 0 || !in.skip((static_cast<long long>(len) + 3) / 4 * 4)) return -1;
        }
        const long long missing = f[2] < 0 ? -static_cast<long long>(f[2]) : f[2];
        if (missing > 3 || !in.skip(missing * 8)) return -1;
        ++slots;
        break;
      }
      case 3: {  // value labels: value, length byte, text padded to 8
        std::int32_t n = 0;
        if (!in.int32(n) || n < 0) return -1;
        for (std::int32_t k = 0; k < n; ++k) {
          unsigned char head[9];
          if (!in.read(head, 9)) return -1;
          const long long padded = (static_cast<long long>(head[8]) + 1 + 7) / 8 * 8;
          if (!in.skip(padded - 1)) return -1;
        }
        break;
      }
      case 4: {  // the variables those labels belong to
        std::int32_t n = 0;
        if (!in.int32(n) || n < 0 || !in.skip(static_cast<long long>(n) * 4)) return -1;
        break;
      }
      case 6: {  // documents: lines of 80 bytes
        std::int32_t n = 0;
        if (!in.int32(n) || n < 0 || !in.skip(static_cast<long long>(n) * 80)) return -1;
        break;
      }
      case 7: {  // an extension: subtype, element size, count
        std::int32_t subtype = 0, size = 0, count = 0;
        if (!in.int32(subtype) || !in.int32(size) || !in.int32(count) || size < 0 || count < 0 ||
            !in.skip(static_cast<long long>(size) * count))
          return -1;
        break;
      }
      case 999: {  // the end of the dictionary: the data follow
        std::int32_t filler = 0;
        if (!in.int32(filler)) return -1;
        return slots;
      }
      default:
        return -1;
    }
  }
}

}  // namespace

SavLayout savLayout(const std::string& path, long maxCases) {
  SavLayout out;
  Bytes in(path);
  if (!in.open()) return out;
  unsigned char header[176];
  if (!in.read(header, sizeof header)) return out;
  std::int32_t layout = 0, compression = 0, count = 0;
  std::memcpy(&layout, header + 64, 4);
  std::memcpy(&compression, header + 72, 4);
  std::memcpy(&count, header + SavCaseCountOffset, 4);
  if (layout != 2 && layout != 3) {
    out.swapped = true;
    layout = swapped32(layout);
    compression = swapped32(compression);
    count = swapped32(count);
    if (layout != 2 && layout != 3) return out;
    in.setSwapped(true);
  }
  out.headerCases = count < 0 ? -1 : count;
  if (compression == 2) {
    out.zlib = true;
    return out;
  }
  if (compression != 0 && compression != 1) return out;
  const long slots = walkDictionary(in);
  if (slots <= 0) return out;
  long long filled = 0;  // slots of data present
  bool partial = false;  // the file ends inside an 8-byte unit
  const long long limitSlots = maxCases < (1L << 40) ? (static_cast<long long>(maxCases) + 1) * slots : (1LL << 62);
  if (compression == 0) {
    // Uncompressed cases are 8-byte slots to the end of the file: its size
    // tells how many there are, without reading them.
    const long long at = in.position(), size = in.size();
    if (at < 0 || size < at) return out;
    const long long bytes = std::min(size - at, limitSlots * 8);
    filled = bytes / 8;
    partial = bytes % 8 != 0;
  } else {
    // Bytecode: blocks of 8 codes, each followed by the 8-byte values its
    // codes 253 announce. 0 is padding, 252 the end of the data, every
    // other code one slot of a case.
    unsigned char codes[8], value[8];
    bool end = false;
    while (!end && filled < limitSlots) {
      // A last block cut short still tells what its codes were.
      std::size_t got = 0;
      end = !in.read(codes, 8, &got);
      for (std::size_t k = 0; k < got; ++k) {
        const unsigned char c = codes[k];
        if (c == 0) continue;
        if (c == 252) {
          end = true;
          break;
        }
        if (c == 253 && !in.read(value, 8)) {
          partial = true;
          end = true;
          break;
        }
        ++filled;
      }
    }
  }
  out.known = true;
  out.over = filled >= limitSlots;
  out.cases = static_cast<long>(filled / slots);
  out.cut = !out.over && (partial || filled % slots != 0);
  return out;
}
