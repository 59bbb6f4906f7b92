// Byte-wise text helpers shared by the inspection and the views.
#pragma once

#include <string>
#include <string_view>

namespace peruton {

// The ASCII letter A-Z lower-cased; every other byte as it is.
inline char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Lower-cases the ASCII letters A-Z byte by byte; every other byte stays as it is.
inline std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

// Upper-cases the ASCII letters a-z byte by byte; every other byte stays as it is.
inline std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return out;
}

// The characters that end a folder in a path: "/" on POSIX; backslash, "/" and the drive's ":"
// on Windows. kFolderSeparator is the one the system writes.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/:";
inline constexpr char kFolderSeparator = '\\';
#else
inline constexpr std::string_view kPathSeparators = "/";
inline constexpr char kFolderSeparator = '/';
#endif

// The file name: what follows the last separator of the path.
inline std::string_view FileNameOf(std::string_view path) {
  std::size_t slash = path.find_last_of(kPathSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension: from the last "." of the file name to its end, dot included, case kept;
// empty when the file name has no dot.
inline std::string_view ExtensionOf(std::string_view path) {
  std::string_view name = FileNameOf(path);
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

}  // namespace peruton
