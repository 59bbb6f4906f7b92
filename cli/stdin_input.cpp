// Reads standard input once: keeps its head for the inspection, digests and counts all of it.
#include "cli/stdin_input.h"

#include <algorithm>

#include "hash/piece_reader.h"
#include "hash/running_digests.h"

namespace peruton {
namespace {

// Standard input is read directly in pieces of 64 KiB.
constexpr std::size_t kPieceSize = 64 * 1024;

}  // namespace

StandardInputCopy ReadStandardInput(InputFile& in, const DigestRequest& request,
                                    const std::atomic<bool>* interrupted) {
  StandardInputCopy copy;
  copy.digest = NotDigested(request);
  try {
    RunningDigests digests(request);
    PieceReader reader(in, kPieceSize);
    for (;;) {
      // Looked at before every read, which may wait for the writer: an interrupt is seen within
      // one piece, as the pause schedule's 520 KiB would not be.
      if (interrupted && interrupted->load(std::memory_order_relaxed)) {
        copy.interrupted = true;
        return copy;
      }
      std::size_t got = 0;
      const std::uint8_t* piece = reader.NextPiece(got);
      if (got == 0) break;
      const std::size_t keep = std::min(got, kStandardInputHead - copy.head.size());
      copy.head.append(reinterpret_cast<const char*>(piece), keep);
      digests.Update(piece, got);
    }
    copy.size = reader.Position();
    // A stream has no length to hold to: only a failed read spoils it.
    if (auto failure = reader.EndFailure(std::nullopt)) {
      copy.error = std::move(failure);
      return copy;
    }
    if (!request.Any()) return copy;
    copy.digest = Digested(request, digests.Finish());
  } catch (const std::exception& e) {
    // A SHA engine that the library refused: the stream's digests are not to be had.
    copy.error = FileError(e.what(), 0);
  }
  return copy;
}

PathLookup StandardInputFiles::Lookup(const std::string& path) const {
  if (path != "-") return host_.Lookup(path);
  PathLookup found;
  found.regular_file = true;
  found.size = copy_.size;
  return found;
}

Result<std::unique_ptr<InputFile>> StandardInputFiles::Open(const std::string& path) const {
  if (path != "-") return host_.Open(path);
  // The head of standard input as an open file: reads end where the head ends.
  return HeldBytesFile(copy_.head, copy_.size);
}

}  // namespace peruton
