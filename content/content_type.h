// The content type of a file's first bytes and the types its name stands for, from a maintained
// file-type database, and the judgement of a name against its content.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace peruton {

// How many bytes from the start of a file the content type may be taken from. The first 1024
// decide for nearly every kind; the database's rules for a few kinds look further (Word and Excel
// in OLE storage up to byte 2140, QML up to 3010, MOD music, PDF after leading bytes), so an
// answer that may still narrow is asked again of at most this many.
inline constexpr std::size_t kContentReadLimit = 4096;

struct ContentType {
  std::string mime;         // canonical MIME name; empty when the content is unknown
  std::string description;  // the database's description, Japanese where it has one
  // A text type: the guess rests on the text itself (source code, configuration, markup), which
  // tells the kinds of text apart only weakly.
  bool weak = false;
  // Named by a rule of the database that matched the bytes (a signature), not guessed from the
  // bytes being text.
  bool from_signature = false;
  // The first bytes are text that begins with a plain word ("PACK", "PREFIX"): a signature
  // found there is a word any text may begin with.
  bool word_start = false;
  // A ZIP archive or an OLE2 compound file whose directory was read whole: a type of a name that
  // such a directory always shows (ContainerTells) and this one did not is not this file's kind.
  bool container_read = false;
  // The entries of the directory that named the type ("META-INF/MANIFEST.MF"), for --explain.
  std::vector<std::string> container_evidence;
  // Why the directory of a file that begins as a container could not be read; empty when it was
  // read or there is none.
  std::string container_damage;
  bool Known() const { return !mime.empty(); }
};

// A file-type database. Implementations are safe to call from several threads at once.
class ContentDatabase {
 public:
  virtual ~ContentDatabase() = default;
  // The content type of `head`, the first bytes of a file. When the answer from `head` may still
  // narrow with more bytes and `file` (the open file they came from) is longer than `head`, up to
  // kContentReadLimit bytes from its start are read with InputFile::ReadAt and asked again; a
  // failed read leaves the answer from `head`. Unknown for empty content and for bytes the
  // database names only as generic binary data.
  virtual ContentType OfContent(std::string_view head, InputFile* file) const = 0;
  // The canonical names of the types the database's glob rules give a file name (without
  // folders), as the database matches them: literal names ("Makefile"), suffixes ("*.tar.gz"),
  // other patterns ("*.so.[0-9]*"), each with its weight and case rule; the highest weight wins,
  // then the longest pattern. Empty when none matches.
  virtual std::vector<std::string> OfName(std::string_view name) const = 0;
  // True when `type` is `ancestor` or inherits from it in the database's hierarchy.
  virtual bool Inherits(const std::string& type, const std::string& ancestor) const = 0;
  // True when the database can tell `type` by its bytes (a rule of its magic names it), or
  // cannot say.
  virtual bool HasSignature(const std::string& type) const {
    static_cast<void>(type);
    return true;
  }
  // The database's description of a type, Japanese where it has one.
  virtual std::string Description(const std::string& type) const = 0;
  // The extensions the database gives a type (".pdf"), its preferred one first; the list stays
  // good as long as the database.
  virtual const std::vector<std::string>& Extensions(const std::string& type) const = 0;
  // What the database could not use (a damaged cache left out, and why), for the front end to
  // say once.
  virtual std::vector<std::string> LoadNotes() const { return {}; }
};

// Narrows `content`, the type of a file that begins as a ZIP archive or an OLE2 compound file
// (`head` its first bytes), to the kind the container's directory shows: an OOXML or ODF
// document, a Java or Android archive, a Word or Excel 97-2003 file, an MSI package. The directory
// is read from `file`; a damaged one leaves the type and says why in container_damage.
void NarrowByDirectory(const ContentDatabase& database, std::string_view head, InputFile& file,
                       ContentType& content);

// Mends the database's answer where its rules are known to misread a file's first bytes `head`:
// Python bytecode of versions it has no rule for (whose strings it may read as HTML) is named so;
// a Mach-O universal binary, which begins as a Java class does, is left unknown rather than
// called one. Also sets word_start.
void MendBySignature(const ContentDatabase& database, std::string_view head, ContentType& content);

// The database the program ships with: the freedesktop.org shared MIME-info database as QtCore
// reads it (the system's copy on Linux, QtCore's own on Windows).
const ContentDatabase& HostContentDatabase();

enum class NameJudgement {
  kUnknown,    // the content is unknown, or the name stands for no type
  kAgrees,     // a type of the name is the content type, or related to it
  kDisguised,  // the content is known and no type of the name is related to it
};

// How a name's type and the content type were found related.
enum class NameLink {
  kNone,
  kSame,        // the same type
  kContentIsA,  // the content type inherits from the name's type (a .zip holding a .docx)
  kNameIsA,     // the name's type inherits from the content type (a .docx whose bytes say ZIP)
  kFamily,      // both belong to one family of the table (ELF programs and libraries)
  kText,        // text content under an extension that names text, or a few printable bytes
                // of a signature found in text under a name whose type is text
  kCompressed,  // a gzip stream under a name whose type is XML: saved compressed
};

// The judgement of a name, and why.
struct NameVerdict {
  NameJudgement judgement = NameJudgement::kUnknown;
  std::string judged_name;              // the name without its backup suffixes
  std::vector<std::string> name_types;  // the types the name stands for
  NameLink link = NameLink::kNone;      // how the name agreed
  std::string agreeing_type;            // the name's type that agreed
  std::string family;                   // the family that linked them, for kFamily
};

class ContentFamilies;

// Judges a file name (without folders) against the content. The name is first freed of backup
// suffixes ("x.conf.dpkg-old" is judged as "x.conf"); the types it stands for are the database's
// (OfName) and those the table gives its last extension (".dll"). It agrees when one of them is
// the content type, one of its ancestors or descendants, or in one family with it; text content
// (weak) also agrees with any text type and with extensions the table says name text. A double
// extension the database does not know as one is judged by its last ("invoice.pdf.exe").
NameVerdict JudgeName(const ContentDatabase& database, const ContentFamilies& families,
                      const ContentType& content, std::string_view name);

// The judgement as the analysis list shows it: "一致", "偽装の疑い：<description>", or empty when
// unknown.
std::string JudgementText(NameJudgement judgement, const ContentType& content);

}  // namespace peruton
