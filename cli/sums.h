// --sums: a file's digests as the lines of a checksum file, which sha256sum -c, md5sum -c and
// cksfv read back.
#pragma once

#include <string>

#include "hash/checksum_lines.h"
#include "view/file_inspection.h"

namespace peruton {

// Appends the lines of `record` for each digest `request` asks for in the checksum-file form
// `style` (for BSD, in the order MD5, SHA-1, SHA-256, SHA-512), named by the record's path.
// A record without digests (missing, failed, not digested) gets no line. Returns false when a
// line could not be written: a name that an SFV file cannot hold.
bool AppendSumsLines(std::string& out, ChecksumStyle style, const DigestRequest& request,
                     const FileInspection& record);

}  // namespace peruton
