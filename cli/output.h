// The command line's output forms for one inspected file.
#pragma once

#include <string>

#include "cli/record.h"

namespace peruton {

// A short readable block: path, then description, extension verdict, size text and extension.
void AppendTextBlock(std::string& out, const FileRecord& record, bool with_dump);

// One JSON object and a line feed (JSON Lines).
void AppendJsonLine(std::string& out, const FileRecord& record);

}  // namespace peruton
