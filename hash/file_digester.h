// FileDigester: streams a whole file once through the switched-on engines (MD5, CRC-16, CRC-32,
// SHA-1, SHA-256, SHA-512) in 8192-byte blocks, pausing every 65 blocks for the host, with
// progress and cancel.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "hash/digest_result.h"
#include "hash/running_digests.h"
#include "platform/file.h"
#include "platform/result.h"

namespace peruton {

// position / size x 100 rounded to the nearest integer, an exact half to the even one. A file
// that grew while it was read would go past 100 (or divide by zero from an empty start): such a
// run reads 100.
int DigestProgressPercent(std::uint64_t position, std::uint64_t size);

class FileDigester {
 public:
  // All switches off, no cancel request, progress 0. Files are read through
  // `files`, which must outlive the digester.
  explicit FileDigester(const FileSystem& files = HostFileSystem());

  // The switches; writing one stores it and does nothing else. Each is read where it is
  // needed, so a switch changed during a pause takes effect for the rest of that run.
  bool UseMd5() const { return use_.md5; }
  void SetUseMd5(bool on) { use_.md5 = on; }
  bool UseCrc16() const { return use_.crc16; }
  void SetUseCrc16(bool on) { use_.crc16 = on; }
  bool UseCrc32() const { return use_.crc32; }
  void SetUseCrc32(bool on) { use_.crc32 = on; }
  bool UseSha1() const { return use_.sha1; }
  void SetUseSha1(bool on) { use_.sha1 = on; }
  bool UseSha256() const { return use_.sha256; }
  void SetUseSha256(bool on) { use_.sha256 = on; }
  bool UseSha512() const { return use_.sha512; }
  void SetUseSha512(bool on) { use_.sha512 = on; }
  // All six switches at once.
  DigestSwitches Switches() const { return use_; }
  void SetSwitches(DigestSwitches on) { use_ = on; }

  // Asks a running HashFile to stop after the current pause. A run clears the request when it
  // starts, so a Cancel made while nothing runs does not affect the next run.
  void Cancel() { cancel_requested_ = true; }

  // Percentage of the current or last run, 0 to 100.
  int Progress() const { return progress_; }

  // Digests the file at `path` with the engines that are switched on. A run that completed is ok,
  // with the digests of the switches on at its end (a switch turned on during a pause is caught
  // up, so each covers the whole file). Otherwise not ok, with the switches of its start: with
  // the failure of a path that could not be examined, an open or read that failed, or a file
  // whose length moved while it was read (kFileChangedText); without one when no switch is on,
  // the path is surely no regular file or the run was cancelled. Never raises.
  DigestResult HashFile(const std::string& path);
  // The same for a file already open, whose first bytes may already have been read: the digest
  // covers the whole file from its start, and the path is not looked at again.
  DigestResult HashOpenedFile(OpenedFile opened);

  // Called at every pause (after every 65 blocks of 8192 bytes), after progress_ is set to the
  // pause's value, so Progress() read inside the hook gives it (the first pause of a file of
  // 1,000,000 bytes reads 54). `position` is the read position, one block ahead of the bytes
  // digested; `size` is the file size taken when the file was opened. The window processes
  // pending events and sleeps 10 ms in it; the command line updates its progress bar. The hook
  // may call Cancel, change switches, read Progress, or run HashFile on this same digester.
  using PauseHook = std::function<void(std::uint64_t position, std::uint64_t size)>;
  void SetPauseHook(PauseHook hook) { pause_hook_ = std::move(hook); }

 private:
  struct RunState;
  // The run over an open file, from its start to its end, with the switches of its start.
  DigestResult Stream(InputFile& file, const DigestSwitches& asked);
  // Starts the switched-on engines not started yet and brings each to the bytes digested so
  // far, reading again what it missed; the failure of a read again.
  [[nodiscard]] std::optional<FileError> CatchUpAll(RunState& run);
  // Feeds one block (or a run of blocks) to every switched-on engine that does not run ahead,
  // after catching up those that lag; the failure of their catching up.
  [[nodiscard]] std::optional<FileError> FeedBlock(RunState& run, const std::uint8_t* block,
                                                   std::size_t n);
  // The block loop over the run's reader, with its pauses: true when the reads ended, false
  // when cancelled, the failure when the reads failed or the file's length moved.
  Result<bool> DigestBlocks(RunState& run);

  bool cancel_requested_ = false;
  int progress_ = 0;
  DigestSwitches use_;
  PauseHook pause_hook_;
  const FileSystem* files_;
};

}  // namespace peruton
