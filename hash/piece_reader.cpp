// The reader of the digest runs: direct reads, or a thread reading ahead that also runs CRCs.
#include "hash/piece_reader.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace peruton {
namespace {

// Pieces read ahead at most. A reader that has filled them all sleeps until half are free, so
// that it is woken once per kAheadPieces / 2 pieces, not once per piece.
constexpr std::size_t kAheadPieces = 16;
constexpr std::size_t kRefillAt = kAheadPieces / 2;

DigestSwitches AllButMd5(DigestSwitches on) {
  on.md5 = false;
  return on;
}

}  // namespace

// Reads up to kAheadPieces pieces ahead of the digest, so that the copy out of the system's cache
// runs beside the digest work; the engines asked for (the CRCs, and the SHA engines beside MD5)
// are run there too, over each piece as it is read, while it is still in that core's cache. A read
// that delivers nothing is not taken as the end until it is made again with every piece before it
// given up, as a direct read would be made: a file that grows during a pause is read to its new end
// all the same. The file is used by one thread at a time, so positioned reads (between Hold and
// Resume) never meet a Read.
class ReadAheadThread {
 public:
  ReadAheadThread(InputFile& file, std::size_t piece_size, DigestSwitches ahead)
      : file_(file), piece_size_(piece_size), running_(AllButMd5(ahead)) {
    for (auto& piece : pieces_) piece.bytes.reset(new std::uint8_t[piece_size_]);
    thread_ = std::thread([this] { ReadLoop(); });
  }
  ~ReadAheadThread() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  ReadAheadThread(const ReadAheadThread&) = delete;
  ReadAheadThread& operator=(const ReadAheadThread&) = delete;

  // The next piece; an empty one at the end. The piece given before is given up. Raises what
  // the reads raised.
  const std::uint8_t* Next(std::size_t& length) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_piece_) {
      head_ = (head_ + 1) % kAheadPieces;
      --ready_;
      holding_piece_ = false;
    }
    waiting_ = true;
    if (ready_ <= kRefillAt) changed_.notify_all();
    changed_.wait(lock, [this] { return ready_ > 0 || ended_; });
    waiting_ = false;
    if (ready_ == 0) {
      if (failure_) std::rethrow_exception(failure_);
      length = 0;
      return nullptr;
    }
    holding_piece_ = true;
    given_crcs_ = pieces_[head_].crcs;
    length = pieces_[head_].length;
    return pieces_[head_].bytes.get();
  }

  // The CRCs over every byte up to the end of the piece given last.
  CrcValues CrcsAfterPiece() const { return given_crcs_; }

  // The thread's digests over every byte read, once the reads have ended without a failure.
  RunningDigests* DigestsAtEnd() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return ended_ && !failure_ ? &running_ : nullptr;
  }

  // Keeps the thread off the file until Resume, for positioned reads of the caller.
  void Hold() {
    std::unique_lock<std::mutex> lock(mutex_);
    hold_ = true;
    changed_.wait(lock, [this] { return !reading_; });
  }
  void Resume() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      hold_ = false;
    }
    changed_.notify_all();
  }

 private:
  struct Piece {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t length = 0;
    CrcValues crcs;  // the running CRCs after this piece
  };

  // The thread: fills free pieces until the end, a failure or the stop.
  void ReadLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    bool confirm_end = false;  // the last read delivered nothing
    bool filling = true;       // not yet filled every piece since the last wait
    for (;;) {
      changed_.wait(lock, [&] {
        return stop_ || (!hold_ && ready_ < kAheadPieces && (filling || ready_ <= kRefillAt) &&
                         (!confirm_end || (ready_ == 0 && waiting_)));
      });
      if (stop_) return;
      filling = ready_ + 1 < kAheadPieces;
      Piece& piece = pieces_[(head_ + ready_) % kAheadPieces];
      reading_ = true;
      lock.unlock();
      std::size_t n = 0;
      std::exception_ptr failure;
      try {
        n = file_.Read(piece.bytes.get(), piece_size_);
      } catch (...) {
        failure = std::current_exception();
      }
      if (!failure) {
        try {
          running_.Update(piece.bytes.get(), n);
        } catch (...) {
          failure = std::current_exception();  // a SHA engine the library refused
        }
      }
      piece.crcs = running_.Crcs();
      lock.lock();
      reading_ = false;
      if (failure || (n == 0 && confirm_end)) {
        failure_ = failure;
        ended_ = true;
        changed_.notify_all();
        return;
      }
      confirm_end = n == 0;
      if (n > 0) {
        piece.length = n;
        ++ready_;
      }
      changed_.notify_all();
    }
  }

  InputFile& file_;
  const std::size_t piece_size_;
  Piece pieces_[kAheadPieces];
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t head_ = 0;   // the piece given out last, or to be given out next
  std::size_t ready_ = 0;  // pieces read and not given up, from head_ on
  bool holding_piece_ = false;
  bool waiting_ = false;  // the digest waits in Next
  bool reading_ = false;
  bool hold_ = false;
  bool ended_ = false;
  bool stop_ = false;
  RunningDigests running_;  // reading thread only: the CRCs over every piece read
  CrcValues given_crcs_;    // digest thread only
  std::exception_ptr failure_;
  std::thread thread_;
};

PieceReader::PieceReader(InputFile& file, std::size_t piece_size)
    : file_(file), piece_size_(piece_size), buffer_(new std::uint8_t[piece_size]) {}

PieceReader::PieceReader(InputFile& file, std::size_t piece_size, DigestSwitches ahead)
    : file_(file), piece_size_(piece_size) {
  // A thread or memory that cannot be had is no failure: the file is read directly then.
  try {
    ahead_ = std::make_unique<ReadAheadThread>(file, piece_size, ahead);
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  if (!ahead_) buffer_.reset(new std::uint8_t[piece_size]);
}

PieceReader::~PieceReader() = default;

void PieceReader::TakePiece() {
  if (ahead_) {
    // Every byte of the piece in hand has been handed out: its CRCs are final.
    finished_crcs_ = ahead_->CrcsAfterPiece();
    piece_ = ahead_->Next(filled_);
  } else {
    filled_ = file_.Read(buffer_.get(), piece_size_);
    piece_ = buffer_.get();
  }
  offset_ = 0;
  end_ = filled_ == 0;
}

RunningDigests* PieceReader::AheadDigestsAtEnd() {
  return ahead_ && end_ ? ahead_->DigestsAtEnd() : nullptr;
}

std::optional<FileError> PieceReader::ReadAgain(std::uint64_t offset, std::uint8_t* buffer,
                                                std::size_t n) {
  struct Held {
    ReadAheadThread* ahead;
    explicit Held(ReadAheadThread* a) : ahead(a) {
      if (ahead) ahead->Hold();
    }
    ~Held() {
      if (ahead) ahead->Resume();
    }
  } held(ahead_.get());
  while (n > 0) {
    const std::size_t got = file_.ReadAt(offset, buffer, n);
    if (got == 0) return FileError(kReadErrorText, file_.ReadAtError());
    offset += got;
    buffer += got;
    n -= got;
  }
  return std::nullopt;
}

std::optional<FileError> PieceReader::EndFailure(std::optional<std::uint64_t> size_at_open) const {
  if (file_.ReadError() != 0) return FileError(kReadErrorText, file_.ReadError());
  if (size_at_open && (position_ != *size_at_open || file_.ChangedSinceOpen())) {
    return FileError(kFileChangedText, 0);
  }
  return std::nullopt;
}

}  // namespace peruton
