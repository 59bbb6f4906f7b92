// Digests of a group of files for the command line: the batch digester's results in the texts
// the window shows.
#include "cli/group_digest.h"

#include <cerrno>
#include <new>
#include <string>

#include "hash/digest_result.h"

namespace peruton {

std::vector<char> DigestGroup(BatchDigester& batch, const DigestRequest& request,
                              const std::vector<FileInspection*>& records,
                              const std::function<bool()>& stop, ProgressLine& progress) {
  std::vector<std::string> paths;
  std::vector<OpenedFile> opened;
  for (FileInspection* record : records) {
    paths.push_back(record->path);
    opened.push_back(std::move(record->opened));
  }
  std::vector<char> started(records.size(), 1);
  std::vector<char> cut_short(records.size(), 0);  // by the stop request
  const auto start = progress.Time();
  batch.SetUse(request);
  batch.SetStopRequest(stop);
  batch.SetProgressHook(
      [&](std::size_t i, std::uint64_t position, std::uint64_t size, int percent) {
        progress.Report(records[i]->name, start, position, size, percent);
      });
  std::vector<char> done(records.size(), 0);
  try {
    batch.DigestAll(
        paths,
        [&](std::size_t i, BatchDigest digest) {
          done[i] = 1;
          FileInspection& record = *records[i];
          cut_short[i] = digest.outcome == BatchDigest::Outcome::kCancelled ||
                         digest.outcome == BatchDigest::Outcome::kNotStarted;
          if (digest.outcome == BatchDigest::Outcome::kNotStarted) {
            started[i] = 0;
            return;
          }
          DigestResult result = NotDigested(request);
          result.failure = std::move(digest.failure);
          if (digest.outcome == BatchDigest::Outcome::kDigested) {
            result = Digested(request, DigestTexts{digest.md5, digest.crc16, digest.crc32,
                                                   digest.sha1, digest.sha256, digest.sha512});
          }
          TakeDigest(record, std::move(result));
        },
        &opened);
  } catch (const std::bad_alloc&) {
    // Memory short for a lane's reader: the files not done fail for it, the run goes on.
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (done[i]) continue;
      DigestResult result = NotDigested(request);
      result.failure = FileError(kReadErrorText, ENOMEM);
      TakeDigest(*records[i], std::move(result));
    }
  }
  batch.SetProgressHook(nullptr);
  batch.SetStopRequest(nullptr);
  // After a stop the group reads as if its files had been digested one after another: those
  // before the first one cut short stand, that one shows as cancelled, and the files after it
  // count as not started, whatever the lanes had done with them.
  std::size_t cut = 0;
  while (cut < records.size() && !cut_short[cut]) ++cut;
  for (std::size_t i = cut + 1; i < records.size(); ++i) started[i] = 0;
  return started;
}

}  // namespace peruton
