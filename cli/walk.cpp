// Walks the arguments and, with -r, the folders below them, one file at a time.
#include "cli/walk.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace peruton {

// Walks depth first with a stack of listed folders instead of recursion. Each call of Next resumes
// the top folder, and takes the next argument only once the stack is empty. Enter lists a folder
// and pushes it, so its contents come out before its later siblings.
std::string FolderErrorText(const std::string& path) {
  return "ﾌｫﾙﾀﾞ " + path + " は読めません";
}

// True means `item` holds the folder's failure; the folder is pushed either way, so Next continues
// with its entries afterwards.
bool FileWalk::Enter(const std::string& path, WalkItem& item) {
  Folder folder;
  folder.path = path;
  if (folder.path.empty() || folder.path.back() != '/') folder.path += '/';
  std::error_code ec;
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    const std::filesystem::directory_entry& entry = *it;
    // Tested first because is_directory follows links: a link to a folder is left out, so links
    // cannot make the walk loop.
    if (entry.is_symlink(ignored)) {
      if (entry.is_regular_file(ignored))
        folder.entries.push_back({entry.path().filename(), false});
    } else if (entry.is_directory(ignored)) {
      folder.entries.push_back({entry.path().filename(), true});
    } else if (entry.is_regular_file(ignored)) {
      folder.entries.push_back({entry.path().filename(), false});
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
        // Enter pushes onto `stack_`, so `folder` and `entry` must not be used after it.
        if (Enter(path, item)) return true;
        continue;
      }
      item = {std::move(path), false, 0};
      return true;
    }
    if (next_argument_ == arguments_.size()) return false;
    const std::string& argument = arguments_[next_argument_++];
    std::error_code ec;
    // Unlike links found inside folders, an argument that links to a folder is entered.
    if (recursive_ && argument != "-" && std::filesystem::is_directory(argument, ec)) {
      if (Enter(argument, item)) return true;
      continue;
    }
    item = {argument, false, 0};
    return true;
  }
}

}  // namespace peruton
