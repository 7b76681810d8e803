#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace volmar {

// SHA-256 digests (OpenSSL's libcrypto), written as 64 lowercase
// hexadecimal digits. Used where a file must show that it was not changed
// after it was written, and to identify a study by its inputs.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void add(const void* data, std::size_t size);
  void add(std::string_view bytes) { add(bytes.data(), bytes.size()); }
  // The digest of everything added; the object takes nothing more after it.
  std::string hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string sha256Hex(std::string_view bytes);

}  // namespace volmar
