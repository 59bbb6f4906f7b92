// The SHA engines over Windows' CNG (BCryptHash family), which picks the CPU's SHA extensions
// itself where the system has them.
#include "hash/sha.h"

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace peruton {
namespace {

const wchar_t* AlgorithmId(ShaAlgorithm algorithm) {
  switch (algorithm) {
    case ShaAlgorithm::kSha1:
      return BCRYPT_SHA1_ALGORITHM;
    case ShaAlgorithm::kSha256:
      return BCRYPT_SHA256_ALGORITHM;
    case ShaAlgorithm::kSha512:
      break;
  }
  return BCRYPT_SHA512_ALGORITHM;
}

// The status of a failed call, for its exception: CNG returns NTSTATUS codes, not error numbers.
[[noreturn]] void RaiseStatus(const char* what, NTSTATUS status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  throw std::runtime_error(std::string("CNG ") + what + ": NTSTATUS " + code);
}

// One provider per algorithm for the whole process: opening one is the costly step, and a
// provider handle may make hashes on any thread.
BCRYPT_ALG_HANDLE Provider(ShaAlgorithm algorithm) {
  struct Opened {
    BCRYPT_ALG_HANDLE handle = nullptr;
    NTSTATUS status = 0;
    explicit Opened(ShaAlgorithm a) {
      status = ::BCryptOpenAlgorithmProvider(&handle, AlgorithmId(a), nullptr, 0);
    }
  };
  static const Opened sha1(ShaAlgorithm::kSha1);
  static const Opened sha256(ShaAlgorithm::kSha256);
  static const Opened sha512(ShaAlgorithm::kSha512);
  const Opened& opened = algorithm == ShaAlgorithm::kSha1     ? sha1
                         : algorithm == ShaAlgorithm::kSha256 ? sha256
                                                              : sha512;
  if (!BCRYPT_SUCCESS(opened.status)) RaiseStatus("cannot open the algorithm", opened.status);
  return opened.handle;
}

}  // namespace

struct ShaContext::State {
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash) ::BCryptDestroyHash(hash);
  }
};

ShaContext::ShaContext(ShaAlgorithm algorithm)
    : algorithm_(algorithm), state_(std::make_unique<State>()) {
  // No object buffer: the system keeps the hash object itself (Windows 7 and later).
  const NTSTATUS status =
      ::BCryptCreateHash(Provider(algorithm), &state_->hash, nullptr, 0, nullptr, 0, 0);
  if (!BCRYPT_SUCCESS(status)) RaiseStatus("cannot start a hash", status);
}

ShaContext::~ShaContext() = default;
ShaContext::ShaContext(ShaContext&& other) noexcept = default;
ShaContext& ShaContext::operator=(ShaContext&& other) noexcept = default;

void ShaContext::Update(const std::uint8_t* bytes, std::size_t n) {
  // BCryptHashData takes a 32-bit length.
  constexpr std::size_t kMostPerCall = 1u << 30;
  while (n > 0) {
    const std::size_t part = std::min(n, kMostPerCall);
    const NTSTATUS status =
        ::BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes), static_cast<ULONG>(part), 0);
    if (!BCRYPT_SUCCESS(status)) RaiseStatus("cannot hash", status);
    bytes += part;
    n -= part;
  }
}

void ShaContext::Final(std::uint8_t* digest) {
  const NTSTATUS status =
      ::BCryptFinishHash(state_->hash, digest, static_cast<ULONG>(ShaDigestSize(algorithm_)), 0);
  if (!BCRYPT_SUCCESS(status)) RaiseStatus("cannot finish a hash", status);
}

}  // namespace peruton
