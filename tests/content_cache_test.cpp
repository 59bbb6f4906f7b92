// A damaged file-type database in the user's own data folder: peruton-cli leaves the cache out
// with a note naming it, neither crashes nor hangs, and still judges names rightly from the
// database's XML files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "cli_run.h"
#include "content_bytes.h"

namespace peruton::test {
namespace {

// Runs the command-line tool with XDG_DATA_HOME pointed at a temporary folder whose mime.cache is
// damaged, hostile in shape, or good. Both tests start from the system's cache, which comes back
// as an empty string when it can't be opened, and then they skip. The damaged rows cut that cache
// short, replace it with something other than a regular file, or use one built by hand here. Each
// run is judged by exit status, stderr and the JSON on stdout.
std::string SystemCache() {
  std::ifstream in("/usr/share/mime/mime.cache", std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// Where the last list of a cache written by update-mime-database ends: the generic icon list.
std::size_t ListsEnd(const std::string& cache) {
  // Numbers in the cache are big-endian. The unsigned char casts keep bytes of 0x80 and above from
  // sign-extending into the higher bits.
  const auto u32 = [&](std::size_t at) {
    return std::uint32_t{static_cast<unsigned char>(cache[at])} << 24 |
           std::uint32_t{static_cast<unsigned char>(cache[at + 1])} << 16 |
           std::uint32_t{static_cast<unsigned char>(cache[at + 2])} << 8 |
           static_cast<unsigned char>(cache[at + 3]);
  };
  // Header offset 36 holds the list's position, where a 4-byte count precedes 8-byte entries: a
  // list at 1000 with 3 entries ends at 1028. Nothing is bounds-checked, so the cache must be
  // whole.
  return u32(36) + 4 + 8 * std::size_t{u32(u32(36))};
}

// The temporary stream closes at the end of the statement, so the bytes are on file before the
// tool starts.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string U32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A cache of 2 KB whose one magic rule shares its children over 24 levels: expanded, millions of
// matchlets.
std::string SharedChildrenCache() {
  // The 40-byte header is version 1.2, then nine offsets, which all point at one shared empty list
  // until the magic offset at 24 is replaced.
  std::string bytes(40, '\0');
  bytes[1] = 1;
  bytes[3] = 2;
  const std::string empty = U32(0);
  const auto add = [&](const std::string& piece) {
    const auto at = static_cast<std::uint32_t>(bytes.size());
    bytes += piece;
    return at;
  };
  const std::uint32_t none = add(empty);
  for (std::uint32_t at = 4; at < 40; at += 4) bytes.replace(at, 4, U32(none));
  const std::uint32_t type = add(std::string("x/y\0", 4));
  const std::uint32_t value = add("A");
  std::uint32_t children = 0, count = 0;
  // Built from the leaves up, because a parent needs its children's offset. Both matchlets of a
  // pair point at the same pair below, so each level costs 64 bytes but doubles the paths: 24
  // levels take 1536 bytes and expand to 2 + 4 + ... + 2^24 = 33,554,430 matchlets.
  for (int level = 0; level < 24; ++level) {
    std::string pair;
    for (int k = 0; k < 2; ++k) {
      pair += U32(0) + U32(1) + U32(1) + U32(1) + U32(value) + U32(0) + U32(count) + U32(children);
    }
    children = add(pair);
    count = 2;
  }
  const std::uint32_t rules = add(U32(50) + U32(type) + U32(count) + U32(children));
  bytes.replace(24, 4, U32(add(U32(1) + U32(0) + U32(rules))));
  return bytes;
}

TEST(DamagedMimeCache, LeftOutWithANoteNeverCrashingOrHanging) {
  const std::string cache = SystemCache();
  if (cache.empty()) GTEST_SKIP() << "no /usr/share/mime/mime.cache here";
  struct Row {
    const char* what;
    std::function<void(const std::string& path)> make;
  };
  const Row rows[] = {
      {"cut after its header", [&](const std::string& p) { Write(p, cache.substr(0, 64)); }},
      {"cut in its middle",
       [&](const std::string& p) { Write(p, cache.substr(0, cache.size() / 2)); }},
      {"cut in its last list",
       [&](const std::string& p) { Write(p, cache.substr(0, ListsEnd(cache) - 2)); }},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero",
       [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
      {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"children shared over 24 levels",
       [](const std::string& p) { Write(p, SharedChildrenCache()); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    const std::string data = dir.Path("data");
    std::filesystem::create_directories(data + "/mime/packages");
    // The path must still be free here, since mkfifo and symlink fail on an existing name; hence a
    // fresh folder for each row.
    row.make(data + "/mime/mime.cache");
    // PNG bytes under a .jpg name must be reported as disguised, while notes.txt is the honest
    // counterpart.
    Write(dir.Path("photo.jpg"), ContentBytes::Png() + std::string(100, '\0'));
    Write(dir.Path("notes.txt"), "nothing but words\n");
    // The time limit turns an endless wait on the FIFO or an endless read of /dev/zero into a
    // failed status check.
    const CliResult r =
        RunCli(dir, "--json " + Quote(dir.Path("photo.jpg")) + " " + Quote(dir.Path("notes.txt")),
               "env XDG_DATA_HOME=" + Quote(data) + " timeout -s KILL 60");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(data + "/mime/mime.cache: "), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("\"content_type\":\"image/png\",\"content_name\":\"PNG 画像\","
                         "\"disguised\":true"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"content_type\":\"text/plain\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"disguised\":false"), std::string::npos) << r.out;
  }
}

// A good cache of the user's own beside the system's is read as before, without a note.
TEST(DamagedMimeCache, AGoodCacheOfTheUsersOwnPassesQuietly) {
  const std::string cache = SystemCache();
  if (cache.empty()) GTEST_SKIP() << "no /usr/share/mime/mime.cache here";
  TempDir dir;
  const std::string data = dir.Path("data");
  std::filesystem::create_directories(data + "/mime");
  Write(data + "/mime/mime.cache", cache);
  Write(dir.Path("photo.jpg"), ContentBytes::Png() + std::string(100, '\0'));
  const CliResult r = RunCli(dir, "--json " + Quote(dir.Path("photo.jpg")),
                             "env XDG_DATA_HOME=" + Quote(data) + " timeout -s KILL 60");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\"content_type\":\"image/png\""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace peruton::test
