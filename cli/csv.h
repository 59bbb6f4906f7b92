// CSV text (RFC 4180) for the command line's --csv output.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace peruton {

// Appends one record: fields separated by commas, a field quoted when it holds a quote, a comma,
// CR or LF (its quotes doubled), the record ended by CR LF.
void AppendCsvRecord(std::string& out, std::initializer_list<std::string_view> fields);

}  // namespace peruton
