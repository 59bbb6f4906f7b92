// Walks the arguments and, with -r, the folders below them, one file at a time.
#include "view/walk.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace peruton {
namespace {

// Paths are UTF-8 texts inside the program; std::filesystem takes and gives them as char8_t, which
// is the same bytes on POSIX and the UTF-16 conversion on Windows.
std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::string FolderErrorText(const std::string& path) {
  return "ﾌｫﾙﾀﾞ " + path + " は読めません";
}

bool FileWalk::Enter(const std::string& path, WalkItem& item) {
  Folder folder;
  folder.path = path;
  if (folder.path.empty() || folder.path.back() != '/') folder.path += '/';
  std::error_code ec;
  for (std::filesystem::directory_iterator it(FsPath(path), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code ignored;
    const std::filesystem::directory_entry& entry = *it;
    if (entry.is_symlink(ignored)) {
      if (entry.is_regular_file(ignored))
        folder.entries.push_back({Utf8(entry.path().filename()), false});
    } else if (entry.is_directory(ignored)) {
      folder.entries.push_back({Utf8(entry.path().filename()), true});
    } else if (entry.is_regular_file(ignored)) {
      folder.entries.push_back({Utf8(entry.path().filename()), false});
    }
  }
  std::sort(folder.entries.begin(), folder.entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  // What could be listed before a failure is still handed out.
  stack_.push_back(std::move(folder));
  if (!ec) return false;
  item = {path, true, ec.value()};
  return true;
}

bool PathList::Next(std::string& path) {
  path.clear();
  for (;;) {
    if (begin_ == end_) {
      if (ended_) return !path.empty();
      begin_ = 0;
      end_ = file_->Read(buffer_.data(), buffer_.size());
      if (end_ == 0) {
        ended_ = true;
        // A list whose read failed stops there: its last piece may be a cut path.
        if (file_->ReadError() != 0) path.clear();
        return !path.empty();
      }
    }
    const char* from = buffer_.data() + begin_;
    const void* found = std::memchr(from, separator_, end_ - begin_);
    const std::size_t length =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - from) : end_ - begin_;
    path.append(from, length);
    begin_ += length;
    if (!found) continue;
    ++begin_;  // the separator
    if (path.empty()) continue;
    if (path == "-") path = "./-";
    return true;
  }
}

bool FileWalk::Next(WalkItem& item) {
  for (;;) {
    if (!stack_.empty()) {
      Folder& folder = stack_.back();
      if (folder.next == folder.entries.size()) {
        stack_.pop_back();
        continue;
      }
      Entry& entry = folder.entries[folder.next++];
      std::string path = folder.path + entry.name;
      std::string().swap(entry.name);  // handed out: its memory goes back at once
      if (entry.directory) {
        if (Enter(path, item)) return true;
        continue;
      }
      item = {std::move(path), false, 0};
      return true;
    }
    std::string argument;
    if (next_argument_ < arguments_.size()) {
      argument = arguments_[next_argument_++];
    } else if (!list_ || !list_->Next(argument)) {
      return false;
    }
    std::error_code ec;
    if (recursive_ && argument != "-" && std::filesystem::is_directory(FsPath(argument), ec)) {
      if (Enter(argument, item)) return true;
      continue;
    }
    item = {std::move(argument), false, 0};
    return true;
  }
}

}  // namespace peruton
