// One file's inspection as the command line reports it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/digest.h"
#include "inspect/header.h"

namespace peruton {

struct FileRecord {
  std::string path;  // as given
  std::string name;  // the file-name cell
  std::string ext;   // dot included, case kept
  bool exists = false;
  std::int64_t size = 0;
  std::string size_text;
  bool recognised = false;
  std::string type_code;
  std::string description;
  bool ext_matches = false;
  std::string dump;                    // CP932 bytes
  std::string digest_cell = " ";       // the analysis list's digest cell: a blank when not digested
  std::optional<DigestResult> digest;  // present when digests were asked for
  std::optional<std::string> error;
};

// Inspects the file at `path`. An open or read error is kept in `error` with the file's real
// size (taken from the directory entry when the open itself failed); it is never recognised.
FileRecord InspectRecord(HeaderInspector& inspector, const std::string& path);

}  // namespace peruton
