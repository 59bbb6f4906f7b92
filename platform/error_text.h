// The reason behind a system error number: its text in the user's language and its symbolic name.
#pragma once

#include <string>

namespace peruton {

// The system's description of `error_number` in the user's locale (LC_MESSAGES), for instance
// "Permission denied" under C; empty for 0.
std::string ErrorReason(int error_number);

// The symbolic name of `error_number` ("EACCES"), empty for 0 or a number the system has no
// name for.
std::string ErrorName(int error_number);

// `text`, then ": " and the reason behind `error_number` when there is one: how the window's
// messages and the command line's error lines both show a failure.
inline std::string WithReason(std::string text, int error_number) {
  const std::string reason = ErrorReason(error_number);
  if (!reason.empty()) text += ": " + reason;
  return text;
}

}  // namespace peruton
