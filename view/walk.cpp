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

std::optional<PathList::Entry> PathList::EndEntry(std::string& path, bool too_long) {
  ++entry_;
  if (separator_ == '\n' && !path.empty() && path.back() == '\r') path.pop_back();
  if (too_long || path.size() > limit_) return Entry::kTooLong;
  if (path.empty()) return std::nullopt;
  if (path == "-") path = "./-";
  return Entry::kPath;
}

PathList::Entry PathList::Next(std::string& path) {
  path.clear();
  bool too_long = false;  // the bytes of this entry are passed over, not kept
  bool started = false;   // some bytes of this entry were read
  for (;;) {
    if (begin_ == end_) {
      if (ended_) return Entry::kEnd;
      begin_ = 0;
      end_ = file_->Read(buffer_.data(), buffer_.size());
      if (end_ == 0) {
        ended_ = true;
        // A list whose read failed stops there: its last piece may be a cut path.
        if (file_->ReadError() != 0 || !started) return Entry::kEnd;
        if (const auto entry = EndEntry(path, too_long)) return *entry;
        return Entry::kEnd;
      }
    }
    const char* from = buffer_.data() + begin_;
    const void* found = std::memchr(from, separator_, end_ - begin_);
    const std::size_t length =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - from) : end_ - begin_;
    started = true;
    // A line may hold one byte more, the CR of its CR LF end. The comparison cannot overflow:
    // the path held never passes that.
    const std::size_t most = separator_ == '\n' ? limit_ + 1 : limit_;
    if (!too_long && length > most - path.size()) {
      too_long = true;
      std::string().swap(path);
    }
    if (!too_long) path.append(from, length);
    begin_ += length;
    if (!found) continue;
    ++begin_;  // the separator
    if (const auto entry = EndEntry(path, too_long)) return *entry;
    too_long = started = false;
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
    } else if (!list_) {
      return false;
    } else {
      const PathList::Entry entry = list_->Next(argument);
      if (entry == PathList::Entry::kEnd) return false;
      if (entry == PathList::Entry::kTooLong) {
        item = WalkItem{};
        item.too_long_entry = list_->EntryNumber();
        return true;
      }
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
