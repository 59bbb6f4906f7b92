// The XDG data folders, read from the environment as QStandardPaths reads it.
#include "platform/data_folders.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace peruton {

namespace {

// Builds the list of shared data folders from environment variables, treating an unset variable
// like an empty one. The user's folder goes first, then the shared ones, which are cleaned before
// they are compared, so two spellings of one folder count once.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

// Splits the path at slashes and keeps the steps on a stack, which ".." pops. The steps are views
// into `path`, so nothing is copied until the result is joined.
std::string CleanPath(const std::string& path) {
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> steps;
  std::string_view rest(path);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('/'), rest.size());
    const std::string_view step = rest.substr(0, end);
    // The last step has no slash after it, so `end + 1` would run past the view without this
    // limit.
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (step.empty() || step == ".") continue;
    // A ".." with nothing to undo is kept: "a/../../b" becomes "../b".
    if (step == ".." && !steps.empty() && steps.back() != "..") {
      steps.pop_back();
    } else {
      steps.push_back(step);
    }
  }
  std::string clean = absolute ? "/" : "";
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i > 0) clean += '/';
    clean += steps[i];
  }
  // Steps that cancel out, as in "a/..", leave ".", while an empty path stays empty.
  return clean.empty() && !path.empty() ? "." : clean;
}

std::vector<std::string> SharedDataFolders() {
  std::vector<std::string> folders;
  std::string home = Environment("XDG_DATA_HOME");
  if (home.empty()) {
    const std::string user = Environment("HOME");
    home = (user.empty() ? std::string("/") : CleanPath(user)) + "/.local/share";
  }
  folders.push_back(home);
  std::vector<std::string> shared;
  const std::string dirs = Environment("XDG_DATA_DIRS");
  std::string_view rest = dirs;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(':'), rest.size());
    const std::string_view dir = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    // The convention says relative folders are ignored.
    if (!dir.starts_with('/')) continue;
    std::string clean = CleanPath(std::string(dir));
    if (std::find(shared.begin(), shared.end(), clean) == shared.end()) {
      shared.push_back(std::move(clean));
    }
  }
  // Only an empty variable means the default folders; one that names none names none.
  if (dirs.empty()) shared = {"/usr/local/share", "/usr/share"};
  folders.insert(folders.end(), shared.begin(), shared.end());
  return folders;
}

}  // namespace peruton
