// One file's inspection as every view reports it: built once per file, then rendered by the dump
// tab, the analysis list's row and each output of the command line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hash/digest_result.h"
#include "inspect/header.h"
#include "platform/file.h"
#include "view/name_content.h"

namespace peruton {

struct [[nodiscard]] FileInspection {
  std::string path;  // as given
  std::string name;  // the file-name cell
  std::string ext;   // dot included, case kept
  // A regular file is at the path, or may be there (the path could not be examined).
  bool exists = false;
  // What the lookup of the path found: a regular file; nothing, a folder or something else
  // that is no file; or no sure answer (its error_number).
  PathLookup lookup;
  std::int64_t size = 0;
  std::string size_text;
  bool recognised = false;
  std::string type_code;
  std::string description;
  std::optional<bool> ext_matches = false;  // none for standard input, which has no name
  std::string dump;                         // CP932 bytes
  // The content type and the name's judgement, when asked for; an error keeps them when the
  // header was read before it.
  bool content_asked = false;
  NameContent content;
  std::optional<DigestResult> digest;  // present once the file was digested, or was to be
  std::optional<FileError> error;      // its text and the system's error number, 0 when none
  OpenedFile opened;  // the file its header was read from, when kept open for the digest
};

// True when the upper-cased extension of `path` equals "." and the upper-cased type code.
bool ExtensionAgrees(std::string_view path, std::string_view type_code);

struct InspectOptions {
  bool keep_open = false;  // keep the file open in `opened` for a digest that follows
  bool content = false;    // judge the content type and the name against it
  // What a HeadBatch found for the path, which stands for the path's lookup and open.
  FileHead* prefetched = nullptr;
};

// Inspects the file at `path`. An examination, open or read error is kept in `error` (with its
// error number) beside the file's real size (taken from the directory entry when the open itself
// failed); such a file is never recognised. A missing path gives `exists` false.
FileInspection InspectPath(HeaderInspector& inspector, const std::string& path,
                           const InspectOptions& options = {});

// Records the digest of the inspected file. A digest that failed makes the inspection an error
// with the failure's text and error number, unless it is one already.
void TakeDigest(FileInspection& file, DigestResult digest);

// The analysis list's digest cell: the hash line (or kCancelledText) once a digest was taken, a
// blank before.
const std::string& DigestCell(const FileInspection& file);

// The analysis list's cells of columns 1-4: size text, extension, description, digest cell.
std::array<std::string, 4> ListCells(const FileInspection& file);

// The list's check column: the name's judgement against the content type, and the data after the
// format's end when there is some ("一致、後続データ：Zip アーカイブ").
std::string CheckText(const FileInspection& file);

// Why a file could not be inspected: kMissingText for a path where no file is; "エラー: ", the
// error's text and, with an error number, ": " and the system's reason; empty for a file that
// was inspected.
std::string FailureText(const FileInspection& file);

// True for a file a user should look at: one that could not be inspected, a name that disguises
// its content, data after its format's end, or a recognised kind that its extension does not
// agree with.
bool NeedsLook(const FileInspection& file);

}  // namespace peruton
