// The database over the folders' caches: their magic rules for the content, their globs for
// names, their aliases and parents for the hierarchy, and each type's own file for its
// description and extensions.
#include "content/cached_database.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <system_error>
#include <unordered_map>

#include "content/mime_cache.h"
#include "content/mime_magic.h"
#include "content/mime_type_file.h"
#include "content/type_answers.h"
#include "platform/error_text.h"
#include "platform/text.h"

namespace peruton {

namespace {

// A type's file of the database is a few kilobytes; one far larger is not read.
constexpr std::size_t kMaxTypeFileBytes = 1u << 20;

// Reads the file at `path`, found to be a regular file of at most `limit` bytes: the bytes, or
// why they could not be read. Only a regular file is opened (a FIFO in its place would hang the
// reader), and read up to the limit whatever it grew to since.
std::optional<std::string> ReadWhole(const std::string& path, std::size_t limit,
                                     std::string& bytes) {
  const Result<std::unique_ptr<InputFile>> file = HostFileSystem().Open(path);
  if (!file) return WithReason(file.Error().what(), file.Error().ErrorNumber());
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>((*file)->Size(), limit)));
  if (const std::optional<FileError> error = ReadExact(**file, bytes.data(), bytes.size())) {
    return WithReason(error->what(), error->ErrorNumber());
  }
  return std::nullopt;
}

// Reads the cache at `path` into `bytes`: nothing when it is a good cache, an empty text when
// there is none, else why it is left out. The folder's list of types, which QtCore reads beside
// it, must be a regular file too.
std::optional<std::string> ReadCache(const std::string& folder, std::string& bytes) {
  const FileSystem& files = HostFileSystem();
  const PathLookup cache = files.Lookup(folder + "/mime.cache");
  if (!cache.regular_file && cache.error_number == 0) {
    return cache.folder || cache.special ? std::optional<std::string>("not a regular file")
                                         : std::optional<std::string>(std::string());
  }
  const PathLookup types = files.Lookup(folder + "/types");
  if (types.folder || types.special) return "the list of types beside it is not a regular file";
  if (cache.size > kMaxMimeCacheBytes) return "larger than any cache of the database";
  if (std::optional<std::string> why =
          ReadWhole(folder + "/mime.cache", kMaxMimeCacheBytes, bytes)) {
    return why;
  }
  return CheckMimeCache(bytes);
}

// Reads the list of types in `folder`, which ReadCache found to be a regular file or nothing:
// nothing where there is none, as QtCore reads it then. False when it cannot be read whole.
bool ReadTypes(const std::string& folder, std::string& bytes) {
  const std::string path = folder + "/types";
  const PathLookup lookup = HostFileSystem().Lookup(path);
  if (!lookup.regular_file) return lookup.error_number == 0;
  return lookup.size <= kMaxMimeCacheBytes && !ReadWhole(path, kMaxMimeCacheBytes, bytes);
}

bool Exists(const std::string& path) {
  const PathLookup lookup = HostFileSystem().Lookup(path);
  return lookup.regular_file || lookup.folder || lookup.special;
}

std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The folder has definitions of its own: XML files in its packages folder (not hidden).
bool HasPackages(const std::string& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(FsPath(folder + "/packages"), ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::u8string name = it->path().filename().u8string();
    std::error_code ignored;
    if (!name.starts_with(u8".") && name.ends_with(u8".xml") && it->is_regular_file(ignored)) {
      return true;
    }
  }
  return false;
}

// A type name as the caches hold it, "media/subtype", which may be made into a file's name
// inside a folder: nothing that leaves the folder.
bool SafeTypeName(std::string_view type) {
  const std::size_t slash = type.find('/');
  return slash != 0 && slash != std::string_view::npos && slash + 1 < type.size() &&
         type.find('/', slash + 1) == std::string_view::npos && !type.starts_with('.') &&
         type.substr(slash + 1).front() != '.' && type.find('\\') == std::string_view::npos &&
         type.find('\0') == std::string_view::npos;
}

class CachedMimeDatabase final : public ContentDatabase {
 public:
  CachedMimeDatabase(std::vector<std::string> folders, std::vector<MimeMagic> caches,
                     std::vector<MimeGlobs> globs, const std::vector<std::string>& types,
                     std::vector<std::string> notes)
      : folders_(std::move(folders)),
        caches_(std::move(caches)),
        globs_(std::move(globs)),
        hierarchy_(globs_, types),
        notes_(std::move(notes)) {}

  ContentType OfContent(std::string_view head, InputFile* file) const override {
    bool signature = false;
    std::string_view name = TypeOfData(head, signature);
    if (std::string more; ReadMore(name, head, file, more)) name = TypeOfData(more, signature);
    ContentType content;
    if (name.empty() || name == kGenericBinaryType || name == kEmptyFileType) return content;
    const TypeFacts& facts = FactsOf(name);
    content.mime = name;
    content.description = facts.description;
    content.weak = facts.textual;
    content.from_signature = signature;
    return content;
  }

  std::vector<std::string> OfName(std::string_view name) const override {
    if (name.empty()) return {};
    // Every file asks this: the thread's lists are used again rather than made anew.
    thread_local GlobMatches matches;
    thread_local std::string lower;
    matches.Clear();
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      lower.assign(name);
      for (char& c : lower) c = LowerAscii(c);
      for (const MimeGlobs& globs : globs_) globs.AddMatches(name, lower, matches);
    } else {
      const GlobSubjects subjects = GlobSubjectsOf(name);
      for (const MimeGlobs& globs : globs_) {
        globs.AddMatches(subjects.name, subjects.lower, matches);
      }
    }
    // A package may give its glob to an alias of a type ("application/vnd.ms-word" for Word):
    // the name stands for the type the alias names, as QtCore answers.
    std::vector<std::string> types;
    types.reserve(matches.types.size());
    for (std::string_view type : matches.types) {
      const std::string_view canonical = hierarchy_.Canonical(type);
      types.emplace_back(canonical.empty() ? type : canonical);
    }
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    return types;
  }

  bool Inherits(const std::string& type, const std::string& ancestor) const override {
    return inherits_.Get(type, ancestor, [&] { return hierarchy_.Inherits(type, ancestor); });
  }

  bool HasSignature(const std::string& type) const override {
    return std::any_of(caches_.begin(), caches_.end(),
                       [&](const MimeMagic& cache) { return cache.HasRuleFor(type); });
  }

  std::string Description(const std::string& type) const override {
    return FactsOf(type).description;
  }

  const std::vector<std::string>& Extensions(const std::string& type) const override {
    return FactsOf(type).extensions;
  }

  std::vector<std::string> LoadNotes() const override { return notes_; }

 private:
  // What every file of a type is told, read from the type's file once; the entries never move
  // once made, so a reference stays good.
  struct TypeFacts {
    std::string description;
    bool textual = false;
    std::vector<std::string> extensions;
  };

  const TypeFacts& FactsOf(std::string_view type) const {
    {
      std::shared_lock lock(mutex_);
      if (auto found = facts_.find(type); found != facts_.end()) return found->second;
    }
    TypeFacts facts = ReadFacts(type);
    std::unique_lock lock(mutex_);
    // Another thread may have made the entry meanwhile; the first one made stays.
    return facts_.emplace(std::string(type), std::move(facts)).first->second;
  }

  // A type that no list names has nothing; a known type's file is the first folder's that holds
  // one (its name lower-cased, else as it is). A type with no description of its own is
  // described by its name.
  TypeFacts ReadFacts(std::string_view type) const {
    TypeFacts facts;
    const std::string_view canonical = hierarchy_.Canonical(type);
    if (canonical.empty()) return facts;
    facts.textual = hierarchy_.Inherits(canonical, kPlainTextType);
    std::optional<MimeTypeFile> file;
    if (SafeTypeName(canonical)) {
      const std::string lower = LowerAscii(canonical);
      for (const std::string& folder : folders_) {
        for (const std::string& name : {lower, std::string(canonical)}) {
          const std::string path = folder + "/" + name + ".xml";
          const PathLookup lookup = HostFileSystem().Lookup(path);
          std::string bytes;
          if (lookup.regular_file && lookup.size <= kMaxTypeFileBytes &&
              !ReadWhole(path, kMaxTypeFileBytes, bytes)) {
            file = ReadMimeTypeFile(bytes);
          }
          if (lookup.regular_file || name == canonical) break;
        }
        if (file) break;
      }
    }
    if (file) {
      facts.description = Trimmed(file->description);
      facts.extensions = ExtensionsOfPatterns(file->patterns);
    }
    if (facts.description.empty()) facts.description = canonical;
    return facts;
  }

  // The text without the blanks around it that a few of the database's texts have: ASCII ones,
  // no-break and ideographic spaces.
  static std::string Trimmed(std::string_view text) {
    static constexpr std::string_view kBlanks[] = {" ",  "\t", "\n",       "\r",
                                                   "\v", "\f", "\xC2\xA0", "\xE3\x80\x80"};
    for (bool trimmed = true; trimmed;) {
      trimmed = false;
      for (std::string_view blank : kBlanks) {
        if (text.starts_with(blank)) {
          text.remove_prefix(blank.size());
          trimmed = true;
        }
        if (text.ends_with(blank)) {
          text.remove_suffix(blank.size());
          trimmed = true;
        }
      }
    }
    return std::string(text);
  }

  // The type QMimeDatabase::mimeTypeForData gives `data`, worked out as its reader of the caches
  // does: nothing for no data, else the last cache's first matching rule, else plain text when
  // the first 128 bytes hold no control character but tab, CR and LF (or a UTF-16 byte order
  // mark), else generic binary data. `signature` tells whether a rule matched.
  std::string_view TypeOfData(std::string_view data, bool& signature) const {
    signature = false;
    if (data.empty()) return kEmptyFileType;
    const std::string* found = nullptr;
    for (const MimeMagic& cache : caches_) {
      if (const std::string* type = cache.Match(data)) found = type;
    }
    signature = found != nullptr;
    if (found) return *found;
    if (data.starts_with("\xFE\xFF") || data.starts_with("\xFF\xFE")) return kPlainTextType;
    for (const char c : data.substr(0, 128)) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 32 && byte != 9 && byte != 10 && byte != 13) return kGenericBinaryType;
    }
    return kPlainTextType;
  }

  std::vector<std::string> folders_;
  std::vector<MimeMagic> caches_;
  std::vector<MimeGlobs> globs_;
  MimeHierarchy hierarchy_;
  std::vector<std::string> notes_;
  // The facts of the few dozen types a run meets, each read once.
  mutable std::shared_mutex mutex_;
  mutable ByTypeName<TypeFacts> facts_;
  InheritsAnswers inherits_;
};

}  // namespace

CachedLoad LoadCachedDatabase(const std::vector<std::string>& folders) {
  CachedLoad load;
  if (const char* no_cache = std::getenv("QT_NO_MIME_CACHE"); no_cache && *no_cache) return load;
  std::vector<MimeMagic> caches;
  std::vector<MimeGlobs> globs;
  std::vector<std::string> types;
  bool freedesktop = false, decide = true;
  for (const std::string& folder : folders) {
    freedesktop |= Exists(folder + "/packages/freedesktop.org.xml");
    std::string bytes;
    const std::optional<std::string> why = ReadCache(folder, bytes);
    if (why && why->empty()) {  // no cache: QtCore reads the folder's XML files
      if (HasPackages(folder)) decide = false;
      continue;
    }
    if (why) {
      load.notes.push_back(folder + "/mime.cache: " + *why +
                           "; the file types are read without the caches");
      load.damaged = true;
      return load;
    }
    MimeMagic magic;
    if (!magic.Load(bytes)) decide = false;
    caches.push_back(std::move(magic));
    globs.emplace_back(std::move(bytes));
    if (!globs.back().Ascii()) decide = false;
    if (!ReadTypes(folder, types.emplace_back())) decide = false;
  }
  if (freedesktop && decide) {
    load.database = std::make_unique<CachedMimeDatabase>(folders, std::move(caches),
                                                         std::move(globs), types, load.notes);
  }
  return load;
}

}  // namespace peruton
