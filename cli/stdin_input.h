// Standard input ("-") as one file of the run: read once, its head kept for the inspection.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "hash/digest_result.h"
#include "platform/file.h"

namespace peruton {

// Bytes of standard input kept for the inspection: the header read (1024 bytes) and every byte
// an AVI header walk can fetch (its window of 4096 bytes starts before byte 2098).
inline constexpr std::size_t kStandardInputHead = 8192;

// What one reading of standard input gave.
struct [[nodiscard]] StandardInputCopy {
  std::string head;                // its first kStandardInputHead bytes
  std::uint64_t size = 0;          // the number of bytes read
  DigestResult digest;             // the digests asked for, over every byte read
  bool interrupted = false;        // the reading stopped early for an interrupt; digest not ok
  std::optional<FileError> error;  // a read failed; `size` counts the bytes before it
};

// Reads `in` to its end, digesting every byte with the engines of `request` on the way. An
// interrupt (`interrupted` set) stops the reading between blocks.
StandardInputCopy ReadStandardInput(InputFile& in, const DigestRequest& request,
                                    const std::atomic<bool>* interrupted);

// A file system in which "-" is the copy's head, a regular file of the stream's whole length
// whose bytes past the head read as its end; every other path is `host`'s (the catalogue files).
class StandardInputFiles final : public FileSystem {
 public:
  StandardInputFiles(const StandardInputCopy& copy, const FileSystem& host)
      : copy_(copy), host_(host) {}
  PathLookup Lookup(const std::string& path) const override;
  Result<std::unique_ptr<InputFile>> Open(const std::string& path) const override;

 private:
  const StandardInputCopy& copy_;
  const FileSystem& host_;
};

}  // namespace peruton
