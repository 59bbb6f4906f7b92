// The command line's output forms for one inspected file.
#pragma once

#include <string>

#include "cli/file_kinds.h"
#include "view/csv.h"

namespace peruton {

// A short readable block: path, then description, extension verdict, size text, extension and,
// when digests were asked for, the hash line. Path, texts and extension show their control
// characters escaped (TerminalText), so no name can break a line or act on the terminal.
// With the content type judged, a content line says it and the name's judgement, and for a
// disguised file the extension the content should have; `explain` adds why.
void AppendTextBlock(std::string& out, const FileInspection& record, bool with_dump,
                     bool explain = false);

// One JSON object and a line feed (JSON Lines). "errno_name" is the symbolic name of the error's
// number ("EACCES"), null without one. Digests asked for add "md5", "crc16" and "crc32":
// lower-case hex, or null when the digest failed or was cancelled.
// With the content type judged: "content_type", "content_name", "disguised" and
// "expected_extensions" (the content type's extensions, the preferred one first); `explain`
// adds "name_types", "content_source" ("signature" or "text"), "link", "link_type" and "family".
void AppendJsonLine(std::string& out, const FileInspection& record, bool explain = false);

// The standard-error line of a failure: "peruton-cli: ", the system's text and, when there is
// an error number, ": " and its reason in the user's locale. Control characters are shown
// escaped (TerminalText).
std::string ErrorLine(const std::string& text, int error_number);

// The same for a failure about the file at `path`: "peruton-cli: PATH: text: reason", the path
// left out when the text names it already (a failed open).
std::string FileErrorLine(const std::string& path, const std::string& text, int error_number);

}  // namespace peruton
