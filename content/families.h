// What the file-type database leaves out and honest files need: families of types that stand for
// one kind of file, extensions it does not know, extensions that commonly name plain text, and
// backup suffixes. Read from a small table shipped beside the program (content-families.txt).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace peruton {

class ContentDatabase;

// The table's file name, looked for beside the program and then in ../share/peruton/ from it.
inline constexpr const char* kFamiliesFile = "content-families.txt";
inline constexpr const char* kInstalledFamiliesFile = "../share/peruton/content-families.txt";
// A table larger than this is no table of ours; it is left out.
inline constexpr std::size_t kMaxFamiliesBytes = 1u << 20;
// The families a table may hold: a type's memberships are kept as the bits of one number.
inline constexpr std::size_t kMaxFamilies = 64;

class ContentFamilies {
 public:
  // Reads the table's lines:
  //   family NAME TYPE...           the types stand for one kind of file
  //   names TYPE .EXT...            the extensions stand for TYPE as well
  //   text .EXT...                  text under these extensions agrees with them
  //   textual TYPE...               the types stand for text only: binary content under them
  //                                 says nothing
  //   backup SUFFIX...              a name ending so is judged by the name before it
  // '#' starts a comment; extensions and suffixes are matched without regard to ASCII case.
  // A line that fits none of these, or a family beyond the kMaxFamilies-th, is left out, with a
  // note saying where.
  static ContentFamilies Parse(std::string_view table, std::vector<std::string>& notes);

  // The name of a family both types belong to, or empty. A type belongs to a family when it or
  // one of its ancestors in `database` is a member. Safe to call from several threads at once;
  // each type's memberships are worked out once.
  std::string SharedFamily(const ContentDatabase& database, const std::string& a,
                           const std::string& b) const;
  // The same, leaving out the families `container` belongs to: where a container's directory
  // was read, "both are compound files" says nothing more.
  std::string SharedFamilyBeyond(const ContentDatabase& database, const std::string& a,
                                 const std::string& b, const std::string& container) const;
  // The types the table gives an extension (".dll", dot included).
  std::vector<std::string> TypesOfExtension(std::string_view extension) const;
  // True when the table says the extension commonly names text.
  bool NamesText(std::string_view extension) const;
  // True when the table says `type`, as a type of a name, stands for text only.
  bool TextualType(std::string_view type) const;
  // `name` without the backup suffixes it ends with ("libz.so.1.dpkg-old" is "libz.so.1"); the
  // name itself when nothing would be left.
  std::string_view WithoutBackupSuffixes(std::string_view name) const;

 private:
  struct Family {
    std::string name;
    std::vector<std::string> types;
  };
  struct ExtensionTypes {
    std::string extension;  // lower case
    std::string type;
  };
  std::vector<Family> families_;
  std::vector<ExtensionTypes> extension_types_;
  std::vector<std::string> text_extensions_;  // lower case
  std::vector<std::string> textual_types_;
  std::vector<std::string> backup_suffixes_;  // lower case
  struct Memberships;
  std::shared_ptr<Memberships> memberships_;  // bit i: the type belongs to families_[i]
  std::uint64_t FamiliesOf(const ContentDatabase& database, const std::string& type) const;
};

// The table shipped with the program, read once: beside the program, else in the installed share
// folder. A table that could not be read leaves all its entries out, and says so in
// FamiliesLoadNotes.
const ContentFamilies& HostContentFamilies();
// What could not be read of the shipped table, for the front end to say once.
std::vector<std::string> FamiliesLoadNotes();

}  // namespace peruton
