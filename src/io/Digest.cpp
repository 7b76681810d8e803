/*
 * Computes SHA-256 digests through libcrypto's EVP interface: the constructor sets up a context,
 * add feeds it bytes in any number of pieces, and hex finishes it and writes each byte as two
 * lowercase hex digits. The ended flag enforces that order, so adding after hex or calling hex
 * twice throws logic_error. sha256Hex does all three steps for one buffer.
 */
#include "io/Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace volmar {

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
  bool ended = false;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1) {
    // The destructor does not run when the constructor throws, so the context is freed here.
    EVP_MD_CTX_free(state_->ctx);
    throw std::runtime_error("SHA-256 is not available from libcrypto");
  }
}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->ctx); }

void Sha256::add(const void* data, std::size_t size) {
  if (state_->ended) throw std::logic_error("SHA-256: data added after the digest was taken");
  if (size > 0 && EVP_DigestUpdate(state_->ctx, data, size) != 1)
    throw std::runtime_error("SHA-256: libcrypto refused the data");
}

std::string Sha256::hex() {
  if (state_->ended) throw std::logic_error("SHA-256: the digest was taken twice");
  state_->ended = true;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(state_->ctx, md, &size) != 1) throw std::runtime_error("SHA-256: libcrypto failed");
  std::string out;
  out.reserve(2 * size);
  for (unsigned int k = 0; k < size; ++k) {
    out += "0123456789abcdef"[md[k] >> 4];
    out += "0123456789abcdef"[md[k] & 15];
  }
  return out;
}

std::string sha256Hex(std::string_view bytes) {
  Sha256 h;
  h.add(bytes);
  return h.hex();
}

}  // namespace volmar
