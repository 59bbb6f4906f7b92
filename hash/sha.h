// SHA-1, SHA-256 and SHA-512 from the host's maintained cryptographic library, behind one
// interface: OpenSSL's libcrypto on Linux (sha_openssl.cpp), CNG on Windows (sha_cng.cpp). Only
// those adapters see the library; they are never written by hand here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace peruton {

enum class ShaAlgorithm { kSha1, kSha256, kSha512 };

// The digest length in bytes: 20, 32 or 64.
constexpr std::size_t ShaDigestSize(ShaAlgorithm algorithm) {
  return algorithm == ShaAlgorithm::kSha1 ? 20 : algorithm == ShaAlgorithm::kSha256 ? 32 : 64;
}
inline constexpr std::size_t kMaxShaDigestSize = 64;

// One running SHA digest, started when made. Raises std::runtime_error with the library's text
// when the library refuses to make, feed or finish it (a provider that is missing or disabled).
class ShaContext {
 public:
  explicit ShaContext(ShaAlgorithm algorithm);
  ~ShaContext();
  ShaContext(ShaContext&& other) noexcept;
  ShaContext& operator=(ShaContext&& other) noexcept;
  ShaContext(const ShaContext&) = delete;
  ShaContext& operator=(const ShaContext&) = delete;

  ShaAlgorithm Algorithm() const { return algorithm_; }
  // Feeds the next `n` bytes.
  void Update(const std::uint8_t* bytes, std::size_t n);
  // Writes the ShaDigestSize(Algorithm()) digest bytes to `digest`; the context takes no further
  // bytes.
  void Final(std::uint8_t* digest);

 private:
  struct State;  // the library's handle, known to the adapter alone
  ShaAlgorithm algorithm_;
  std::unique_ptr<State> state_;
};

}  // namespace peruton
