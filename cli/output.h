// The command line's output forms for one inspected file.
#pragma once

#include <string>

#include "cli/record.h"

namespace peruton {

// A short readable block: path, then description, extension verdict, size text and extension.
void AppendTextBlock(std::string& out, const FileRecord& record, bool with_dump);

// The analysis list's headings as a CSV record, and one file's row: file name, size text,
// extension, description and digest text.
void AppendCsvHeader(std::string& out);
void AppendCsvRow(std::string& out, const FileRecord& record);

// One JSON object and a line feed (JSON Lines).
void AppendJsonLine(std::string& out, const FileRecord& record);

}  // namespace peruton
