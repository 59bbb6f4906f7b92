// The one error type of file access, carried as a value from the file seam to the front ends.
#pragma once

#include <stdexcept>
#include <string>

namespace peruton {

// A failure of file access or of a header walk. what() is the text shown to the user (UTF-8);
// ErrorNumber() is the system's error number behind it (errno), 0 when there is none (a file
// that ended early, a walk that met bad values).
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  FileError(const std::string& what, int error_number)
      : std::runtime_error(what), error_number_(error_number) {}
  int ErrorNumber() const { return error_number_; }

 private:
  int error_number_ = 0;
};

}  // namespace peruton
