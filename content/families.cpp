// The table of families, extensions and backup suffixes the file-type database does not have.
#include "content/families.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "content/content_type.h"
#include "platform/error_text.h"
#include "platform/exedir.h"
#include "platform/file.h"
#include "platform/text.h"

namespace peruton {

namespace {

// `text` equals `lower`, a lower-case text, but for the case of ASCII letters; no copy is made, as
// every file's name is compared so.
bool EqualsIgnoringCase(std::string_view text, std::string_view lower) {
  // Equal lengths are checked first, so lower[i] stays in range below.
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LowerAscii(text[i]) != lower[i]) return false;
  }
  return true;
}

// The length test comes first because the subtraction would wrap around for a text shorter than
// the suffix. A text that is nothing but the suffix counts as ending with it.
bool EndsWithIgnoringCase(std::string_view text, std::string_view lower_suffix) {
  return text.size() >= lower_suffix.size() &&
         EqualsIgnoringCase(text.substr(text.size() - lower_suffix.size()), lower_suffix);
}

// A carriage return separates words too, so a table with CRLF line ends reads the same. The words
// are views into `line` and hold only as long as its characters do.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    // The last word has no separator after it; min turns npos into the end of the line.
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

struct Loaded {
  ContentFamilies families;
  std::vector<std::string> notes;
};

// Each failure returns early with one note and default-constructed families, which hold no entries
// and answer every question with "none".
Loaded LoadShipped() {
  Loaded loaded;
  const FileSystem& files = HostFileSystem();
  const std::string dir = ExeDir();
  std::string path = dir + kFamiliesFile;
  // The installed path is taken only when a file is there; when both are absent, the note names
  // the path beside the program.
  if (!files.IsRegularFile(path) && files.IsRegularFile(dir + kInstalledFamiliesFile)) {
    path = dir + kInstalledFamiliesFile;
  }
  const PathLookup found = files.Lookup(path);
  if (!found.regular_file) {
    loaded.notes.push_back(path + ": " + ErrorReason(ENOENT));
    return loaded;
  }
  // Checked before the buffer is allocated, since the size of the file decides the size of `text`.
  if (found.size > kMaxFamiliesBytes) {
    loaded.notes.push_back(path + ": " + ErrorReason(EFBIG));
    return loaded;
  }
  Result<std::unique_ptr<InputFile>> file = files.Open(path);
  std::string text(static_cast<std::size_t>(found.size), '\0');
  std::optional<FileError> error =
      file ? ReadExact(**file, text.data(), text.size()) : file.Error();
  if (error) {
    loaded.notes.push_back(WithReason(error->what(), error->ErrorNumber()));
    return loaded;
  }
  loaded.families = ContentFamilies::Parse(text, loaded.notes);
  // Parse gives only line numbers, so the path is put before them here. The earlier notes, which
  // name their file already, have returned before this point.
  for (std::string& note : loaded.notes) note = path + ": " + note;
  return loaded;
}

// The first call loads the table; C++ makes threads that arrive meanwhile wait for it. References
// into it stay good until the program ends.
const Loaded& Shipped() {
  static const Loaded loaded = LoadShipped();
  return loaded;
}

}  // namespace

// Kept behind a pointer because a mutex can be neither copied nor moved, while ContentFamilies is
// returned by value; copies share one cache. The key is the type's name alone, so the bits hold
// for the database that was asked first.
struct ContentFamilies::Memberships {
  std::shared_mutex mutex;
  std::unordered_map<std::string, std::uint64_t> of_type;
};

ContentFamilies ContentFamilies::Parse(std::string_view table, std::vector<std::string>& notes) {
  ContentFamilies out;
  std::size_t number = 0;
  while (!table.empty()) {
    ++number;
    const std::size_t end = std::min(table.find('\n'), table.size());
    std::string_view line = table.substr(0, end);
    // A last line without a newline has end == table.size(); skipping end + 1 characters would
    // then run past the table.
    table.remove_prefix(std::min(end + 1, table.size()));
    line = line.substr(0, std::min(line.find('#'), line.size()));
    const std::vector<std::string_view> words = Words(line);
    if (words.empty()) continue;
    const std::string_view keyword = words[0];
    const bool fits =
        (keyword == "family" && words.size() >= 3) || (keyword == "names" && words.size() >= 3) ||
        ((keyword == "text" || keyword == "textual" || keyword == "backup") && words.size() >= 2);
    if (!fits) {
      notes.push_back("line " + std::to_string(number) + " is not an entry of the table");
      continue;
    }
    // A family's index is its bit in a 64-bit number, so 63 is the highest index a family may
    // have.
    if (keyword == "family" && out.families_.size() == kMaxFamilies) {
      notes.push_back("line " + std::to_string(number) + " is a family beyond the " +
                      std::to_string(kMaxFamilies) + "th");
      continue;
    }
    if (keyword == "family") {
      Family family{std::string(words[1]), {}};
      for (std::size_t i = 2; i < words.size(); ++i) family.types.emplace_back(words[i]);
      out.families_.push_back(std::move(family));
    } else if (keyword == "names") {
      for (std::size_t i = 2; i < words.size(); ++i) {
        out.extension_types_.push_back({LowerAscii(words[i]), std::string(words[1])});
      }
    } else if (keyword == "textual") {
      for (std::size_t i = 1; i < words.size(); ++i) out.textual_types_.emplace_back(words[i]);
    } else {
      // Only "text" and "backup" get this far: `fits` has turned away unknown keywords.
      auto& list = keyword == "text" ? out.text_extensions_ : out.backup_suffixes_;
      for (std::size_t i = 1; i < words.size(); ++i) list.push_back(LowerAscii(words[i]));
    }
  }
  out.memberships_ = std::make_shared<Memberships>();
  return out;
}

// Bit i of the result stands for families_[i]. The cache is searched under a shared lock, so
// threads asking for known types don't hold each other up.
std::uint64_t ContentFamilies::FamiliesOf(const ContentDatabase& database,
                                          const std::string& type) const {
  if (!memberships_) return 0;
  {
    std::shared_lock lock(memberships_->mutex);
    auto found = memberships_->of_type.find(type);
    if (found != memberships_->of_type.end()) return found->second;
  }
  // Worked out with no lock held, as it asks the database many times. Two threads may do the same
  // work at once; both get the same bits, and emplace keeps the first.
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < families_.size(); ++i) {
    const std::vector<std::string>& members = families_[i].types;
    if (std::any_of(members.begin(), members.end(),
                    [&](const std::string& m) { return database.Inherits(type, m); })) {
      // The 1 must be 64 bits wide: shifting a plain int would fail for the later families.
      bits |= std::uint64_t{1} << i;
    }
  }
  std::unique_lock lock(memberships_->mutex);
  memberships_->of_type.emplace(type, bits);
  return bits;
}

std::string ContentFamilies::SharedFamily(const ContentDatabase& database, const std::string& a,
                                          const std::string& b) const {
  return SharedFamilyBeyond(database, a, b, std::string());
}

std::string ContentFamilies::SharedFamilyBeyond(const ContentDatabase& database,
                                                const std::string& a, const std::string& b,
                                                const std::string& container) const {
  // With a in families 0 and 2 (binary 101), b in 0, 1 and 2 (111) and the container in 0 (001),
  // 100 is left, which names families_[2]. An empty container masks nothing out.
  const std::uint64_t both = FamiliesOf(database, a) & FamiliesOf(database, b) &
                             ~(container.empty() ? 0 : FamiliesOf(database, container));
  if (both == 0) return {};
  // The loop ends because `both` has a bit set; the lowest one wins, so of several shared families
  // the table's first is named.
  std::size_t first = 0;
  while (!(both >> first & 1)) ++first;
  return families_[first].name;
}

// An extension listed for several types gives them all, in the table's order.
std::vector<std::string> ContentFamilies::TypesOfExtension(std::string_view extension) const {
  std::vector<std::string> types;
  for (const ExtensionTypes& entry : extension_types_) {
    if (EqualsIgnoringCase(extension, entry.extension)) types.push_back(entry.type);
  }
  return types;
}

bool ContentFamilies::NamesText(std::string_view extension) const {
  return std::any_of(
      text_extensions_.begin(), text_extensions_.end(),
      [extension](const std::string& e) { return EqualsIgnoringCase(extension, e); });
}

// Compared exactly, case included, and without the database: a type that inherits from a listed
// one doesn't count.
bool ContentFamilies::TextualType(std::string_view type) const {
  return std::find(textual_types_.begin(), textual_types_.end(), type) != textual_types_.end();
}

// Passes over the list repeat until one strips nothing, so stacked suffixes come off in any order.
// With ".bak" and ".old" listed, "x.bak.old" loses ".old" in the first pass and ".bak" in the
// second.
std::string_view ContentFamilies::WithoutBackupSuffixes(std::string_view name) const {
  bool stripped = true;
  while (stripped) {
    stripped = false;
    for (const std::string& suffix : backup_suffixes_) {
      // Strictly longer, so a file named just ".bak" keeps its name. Suffixes are never empty, as
      // Words yields no empty word, so each strip shortens the name and the loop ends.
      if (name.size() > suffix.size() && EndsWithIgnoringCase(name, suffix)) {
        name.remove_suffix(suffix.size());
        stripped = true;
      }
    }
  }
  return name;
}

const ContentFamilies& HostContentFamilies() {
  return Shipped().families;
}

std::vector<std::string> FamiliesLoadNotes() {
  return Shipped().notes;
}

}  // namespace peruton
