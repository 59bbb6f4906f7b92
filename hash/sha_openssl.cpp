// The SHA engines over OpenSSL's libcrypto (EVP), which picks the CPU's SHA extensions or AVX2
// kernels itself.
#include "hash/sha.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <stdexcept>
#include <string>

namespace peruton {
namespace {

const char* AlgorithmName(ShaAlgorithm algorithm) {
  switch (algorithm) {
    case ShaAlgorithm::kSha1:
      return "SHA1";
    case ShaAlgorithm::kSha256:
      return "SHA256";
    case ShaAlgorithm::kSha512:
      break;
  }
  return "SHA512";
}

// The library's text of its last error, for the exception of a failed call.
[[noreturn]] void RaiseLibraryError(const char* what, ShaAlgorithm algorithm) {
  std::string text = std::string("libcrypto ") + what + " " + AlgorithmName(algorithm);
  if (const unsigned long code = ERR_get_error()) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    text += ": ";
    text += reason;
  }
  ERR_clear_error();
  throw std::runtime_error(text);
}

// The algorithm fetched once per process: an implicit fetch at every start would look the
// provider up again for every file of a batch. Null when the provider refuses it.
const EVP_MD* Fetched(ShaAlgorithm algorithm) {
  static EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  static EVP_MD* const sha512 = EVP_MD_fetch(nullptr, "SHA512", nullptr);
  return algorithm == ShaAlgorithm::kSha1     ? sha1
         : algorithm == ShaAlgorithm::kSha256 ? sha256
                                              : sha512;
}

}  // namespace

struct ShaContext::State {
  EVP_MD_CTX* context = nullptr;
  ~State() { EVP_MD_CTX_free(context); }
};

ShaContext::ShaContext(ShaAlgorithm algorithm)
    : algorithm_(algorithm), state_(std::make_unique<State>()) {
  const EVP_MD* md = Fetched(algorithm);
  if (!md) RaiseLibraryError("cannot fetch", algorithm);
  state_->context = EVP_MD_CTX_new();
  if (!state_->context || EVP_DigestInit_ex(state_->context, md, nullptr) != 1) {
    RaiseLibraryError("cannot start", algorithm);
  }
}

ShaContext::~ShaContext() = default;
ShaContext::ShaContext(ShaContext&& other) noexcept = default;
ShaContext& ShaContext::operator=(ShaContext&& other) noexcept = default;

void ShaContext::Update(const std::uint8_t* bytes, std::size_t n) {
  if (n > 0 && EVP_DigestUpdate(state_->context, bytes, n) != 1) {
    RaiseLibraryError("cannot digest with", algorithm_);
  }
}

void ShaContext::Final(std::uint8_t* digest) {
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(state_->context, digest, &length) != 1 ||
      length != ShaDigestSize(algorithm_)) {
    RaiseLibraryError("cannot finish", algorithm_);
  }
}

}  // namespace peruton
