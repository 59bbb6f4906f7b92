// The host's head batch on Linux: the opens, the reads and the closes of a run of files go to the
// kernel through an io_uring, one system call for each step of all of them.
#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/posix_file.h"

namespace peruton {

namespace {

class UringHeadBatch final : public HeadBatch {
 public:
  explicit UringHeadBatch(std::size_t capacity) : capacity_(capacity) {}
  ~UringHeadBatch() override {
    Release();
    if (ring_up_) io_uring_queue_exit(&ring_);
  }
  UringHeadBatch(const UringHeadBatch&) = delete;
  UringHeadBatch& operator=(const UringHeadBatch&) = delete;

  // False when the kernel has no ring for this process, or one without the steps needed.
  bool Start() {
    if (io_uring_queue_init(static_cast<unsigned>(capacity_), &ring_, 0) != 0) return false;
    ring_up_ = true;
    // A read at the file's own position needs IORING_FEAT_RW_CUR_POS: the reads that follow the
    // batch's go on from where it ended, as after read(2).
    if ((ring_.features & IORING_FEAT_RW_CUR_POS) == 0) return false;
    io_uring_probe* probe = io_uring_get_probe_ring(&ring_);
    const bool able = probe && io_uring_opcode_supported(probe, IORING_OP_OPENAT) &&
                      io_uring_opcode_supported(probe, IORING_OP_READ) &&
                      io_uring_opcode_supported(probe, IORING_OP_CLOSE);
    if (probe) io_uring_free_probe(probe);
    return able;
  }

  std::size_t Capacity() const override { return capacity_; }

  std::vector<FileHead>& Read(const std::vector<const std::string*>& paths,
                              std::size_t head_bytes) override {
    Release();
    const std::size_t n = std::min(paths.size(), capacity_);
    heads_.resize(n);
    files_.resize(n);
    // The look at each path first, as path by path: a FIFO or a device is never opened.
    for (std::size_t i = 0; i < n; ++i) {
      heads_[i] = FileHead{HostFileSystem().Lookup(*paths[i]), std::nullopt};
      files_[i].asked = false;
    }
    // A ring that failed in an earlier batch is gone: the caller opens each path itself.
    if (!ring_up_) return heads_;
    // The opens, as HostFileSystem's: read-only, not inherited, no wait for a FIFO swapped in.
    unsigned queued = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!heads_[i].lookup.regular_file) continue;
      io_uring_sqe* sqe = NextEntry();
      io_uring_prep_openat(sqe, AT_FDCWD, paths[i]->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
      Ask(sqe, i);
      ++queued;
    }
    const bool opened = Complete(queued);
    queued = 0;
    for (std::size_t i = 0; i < n; ++i) {
      OpenedHead& file = files_[i];
      if (!file.asked || file.pending) continue;
      file.asked = false;
      // Interrupted or refused for now: the caller opens the path itself.
      if (file.result == -EINTR || file.result == -EAGAIN) continue;
      if (file.result < 0) {
        heads_[i].opened.emplace(FileError(OpenErrorText(*paths[i]), -file.result));
        continue;
      }
      file.fd = file.result;
      if (!opened) continue;  // closed by Release; the caller opens the path itself
      // As HostFileSystem's open: a path that stopped being a regular file since it was looked
      // at is no file to read, and has no error number.
      const int error = ::fstat(file.fd, &file.st) != 0 ? errno : 0;
      if (error != 0 || !S_ISREG(file.st.st_mode)) {
        heads_[i].opened.emplace(FileError(OpenErrorText(*paths[i]), error));
        continue;
      }
      if (file.buffer.size() < head_bytes) file.buffer.resize(head_bytes);
      io_uring_sqe* sqe = NextEntry();
      // Offset -1: at the file's position, which the read moves on as read(2) does.
      io_uring_prep_read(sqe, file.fd, file.buffer.data(), static_cast<unsigned>(head_bytes),
                         static_cast<__u64>(-1));
      Ask(sqe, i);
      ++queued;
    }
    if (!opened || !Complete(queued)) return heads_;
    for (std::size_t i = 0; i < n; ++i) {
      OpenedHead& file = files_[i];
      if (!file.asked) continue;
      file.asked = false;
      const int got = file.result;
      // A read interrupted or refused for now moved nothing: the file reads from its start.
      const bool again = got == -EINTR || got == -EAGAIN;
      const std::string_view head =
          got > 0 ? std::string_view(file.buffer.data(), static_cast<std::size_t>(got))
                  : std::string_view();
      heads_[i].opened.emplace(
          BatchedPosixFile(file.fd, file.st, head, got < 0 && !again ? -got : 0));
    }
    return heads_;
  }

  void Release() override {
    heads_.clear();  // the files handed out hold no descriptor of their own
    unsigned queued = 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
      if (files_[i].fd < 0) continue;
      if (ring_up_) {
        io_uring_sqe* sqe = NextEntry();
        io_uring_prep_close(sqe, files_[i].fd);
        Ask(sqe, i);
        ++queued;
      } else {
        ::close(files_[i].fd);
      }
    }
    // Should the ring fail with closes in flight, those descriptors are left open rather than
    // closed twice: by then another thread may hold the same number for a file of its own.
    if (queued != 0) Complete(queued);
    for (OpenedHead& file : files_) {
      file.asked = file.pending = false;
      file.fd = -1;
    }
  }

 private:
  struct OpenedHead {
    bool asked = false;    // a step was queued for the file
    bool pending = false;  // and has not completed
    int result = 0;        // its completion: a descriptor, a count of bytes, or -errno
    int fd = -1;           // the file's descriptor, until Release closes it
    struct stat st {};
    std::string buffer;  // the start of the file, as the read left it
  };

  // Marks the entry just queued as the step of file `i`.
  void Ask(io_uring_sqe* sqe, std::size_t i) {
    sqe->user_data = i;
    files_[i].asked = true;
    files_[i].pending = true;
  }

  io_uring_sqe* NextEntry() {
    // Each step queues at most capacity_ entries and waits for all of them, so the queue has
    // room; should it not, what is queued goes first.
    io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
    while (!sqe) {
      io_uring_submit(&ring_);
      sqe = io_uring_get_sqe(&ring_);
    }
    return sqe;
  }

  // Submits what is queued and waits for `count` completions, each kept in the `result` of the
  // file it is for. A wait that a signal interrupts goes on. False when the ring failed: it is
  // then taken down, which ends what was in flight, and the files whose steps were not done are
  // left to the caller.
  bool Complete(unsigned count) {
    unsigned seen = 0;
    while (seen < count) {
      const int submitted = io_uring_submit_and_wait(&ring_, 1);
      if (submitted < 0 && submitted != -EINTR && submitted != -EAGAIN && submitted != -EBUSY) {
        io_uring_queue_exit(&ring_);
        ring_up_ = false;
        return false;
      }
      io_uring_cqe* cqe;
      unsigned head;
      unsigned reaped = 0;
      io_uring_for_each_cqe(&ring_, head, cqe) {
        if (cqe->user_data < files_.size()) {
          files_[cqe->user_data].result = cqe->res;
          files_[cqe->user_data].pending = false;
        }
        ++reaped;
      }
      io_uring_cq_advance(&ring_, reaped);
      seen += reaped;
    }
    return true;
  }

  const std::size_t capacity_;
  io_uring ring_{};
  bool ring_up_ = false;
  std::vector<FileHead> heads_;
  std::vector<OpenedHead> files_;
};

}  // namespace

std::unique_ptr<HeadBatch> HostHeadBatch(std::size_t capacity) {
  if (capacity == 0) return nullptr;
  auto batch = std::make_unique<UringHeadBatch>(capacity);
  if (!batch->Start()) return nullptr;
  return batch;
}

}  // namespace peruton
