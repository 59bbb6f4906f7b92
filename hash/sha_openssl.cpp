// The SHA engines over OpenSSL's libcrypto (EVP), which picks the CPU's SHA extensions or AVX2
// kernels itself. The library is loaded at the first SHA context, not when the program starts:
// linking it costs every start about 2.5 ms of relocations, most runs digest nothing with it,
// and a command run once per file pays that each time.
#include "hash/sha.h"

#include <dlfcn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace peruton {
namespace {

// The functions of libcrypto this adapter calls, found once; `error` says why they could not be.
struct Crypto {
  decltype(&ERR_get_error) get_error = nullptr;
  decltype(&ERR_error_string_n) error_string_n = nullptr;
  decltype(&ERR_clear_error) clear_error = nullptr;
  decltype(&EVP_MD_fetch) md_fetch = nullptr;
  decltype(&EVP_MD_CTX_new) context_new = nullptr;
  decltype(&EVP_MD_CTX_free) context_free = nullptr;
  decltype(&EVP_DigestInit_ex) digest_init = nullptr;
  decltype(&EVP_DigestUpdate) digest_update = nullptr;
  decltype(&EVP_DigestFinal_ex) digest_final = nullptr;
  std::string error;
};

// The library of the version the program was built against, by its name, from the system's
// library folders as the dynamic linker would have found it; it stays loaded.
const Crypto& Library() {
  static const Crypto crypto = [] {
    Crypto c;
    void* library = ::dlopen(PERUTON_LIBCRYPTO, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = ::dlerror();
      c.error = why ? why : PERUTON_LIBCRYPTO;
      return c;
    }
    auto find = [&](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
      if (!function && c.error.empty()) c.error = std::string(PERUTON_LIBCRYPTO) + ": no " + name;
    };
    find(c.get_error, "ERR_get_error");
    find(c.error_string_n, "ERR_error_string_n");
    find(c.clear_error, "ERR_clear_error");
    find(c.md_fetch, "EVP_MD_fetch");
    find(c.context_new, "EVP_MD_CTX_new");
    find(c.context_free, "EVP_MD_CTX_free");
    find(c.digest_init, "EVP_DigestInit_ex");
    find(c.digest_update, "EVP_DigestUpdate");
    find(c.digest_final, "EVP_DigestFinal_ex");
    return c;
  }();
  return crypto;
}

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
  const Crypto& crypto = Library();
  if (!crypto.error.empty()) {
    text += ": " + crypto.error;
  } else {
    if (const unsigned long code = crypto.get_error()) {
      char reason[256];
      crypto.error_string_n(code, reason, sizeof reason);
      text += ": ";
      text += reason;
    }
    crypto.clear_error();
  }
  throw std::runtime_error(text);
}

// The algorithm fetched once per process: an implicit fetch at every start would look the
// provider up again for every file of a batch. Null when the provider refuses it.
const EVP_MD* Fetched(ShaAlgorithm algorithm) {
  const Crypto& crypto = Library();
  if (!crypto.error.empty()) return nullptr;
  static EVP_MD* const sha1 = crypto.md_fetch(nullptr, "SHA1", nullptr);
  static EVP_MD* const sha256 = crypto.md_fetch(nullptr, "SHA256", nullptr);
  static EVP_MD* const sha512 = crypto.md_fetch(nullptr, "SHA512", nullptr);
  return algorithm == ShaAlgorithm::kSha1     ? sha1
         : algorithm == ShaAlgorithm::kSha256 ? sha256
                                              : sha512;
}

}  // namespace

struct ShaContext::State {
  EVP_MD_CTX* context = nullptr;
  // A context exists only once the library was loaded.
  ~State() {
    if (context) Library().context_free(context);
  }
};

ShaContext::ShaContext(ShaAlgorithm algorithm)
    : algorithm_(algorithm), state_(std::make_unique<State>()) {
  const EVP_MD* md = Fetched(algorithm);
  if (!md) RaiseLibraryError(Library().error.empty() ? "cannot fetch" : "cannot load", algorithm);
  const Crypto& crypto = Library();
  state_->context = crypto.context_new();
  if (!state_->context || crypto.digest_init(state_->context, md, nullptr) != 1) {
    RaiseLibraryError("cannot start", algorithm);
  }
}

ShaContext::~ShaContext() = default;
ShaContext::ShaContext(ShaContext&& other) noexcept = default;
ShaContext& ShaContext::operator=(ShaContext&& other) noexcept = default;

void ShaContext::Update(const std::uint8_t* bytes, std::size_t n) {
  if (n > 0 && Library().digest_update(state_->context, bytes, n) != 1) {
    RaiseLibraryError("cannot digest with", algorithm_);
  }
}

void ShaContext::Final(std::uint8_t* digest) {
  unsigned int length = 0;
  if (Library().digest_final(state_->context, digest, &length) != 1 ||
      length != ShaDigestSize(algorithm_)) {
    RaiseLibraryError("cannot finish", algorithm_);
  }
}

}  // namespace peruton
