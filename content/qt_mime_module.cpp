// The command line's provider of the QtCore database on Linux: the program starts without
// QtCore, which costs about as much time to load as the whole judgement of ten thousand small
// files, and loads it, in a module beside the program, only where the caches do not decide.
#include <dlfcn.h>

#include "content/qt_mime.h"
#include "platform/data_folders.h"
#include "platform/exedir.h"

namespace peruton {

namespace {

// What the program knows without a database: nothing, and why.
class NoDatabase final : public ContentDatabase {
 public:
  explicit NoDatabase(std::vector<std::string> notes) : notes_(std::move(notes)) {}
  ContentType OfContent(std::string_view, InputFile*) const override { return {}; }
  std::vector<std::string> OfName(std::string_view) const override { return {}; }
  bool Inherits(const std::string& type, const std::string& ancestor) const override {
    return type == ancestor;
  }
  std::string Description(const std::string&) const override { return {}; }
  const std::vector<std::string>& Extensions(const std::string&) const override { return none_; }
  std::vector<std::string> LoadNotes() const override { return notes_; }

 private:
  std::vector<std::string> notes_;
  std::vector<std::string> none_;
};

}  // namespace

std::vector<std::string> QtMimeFolders() {
  std::vector<std::string> folders;
  for (const std::string& data : SharedDataFolders()) {
    const std::string folder = data + "/mime";
    if (HostFileSystem().Lookup(folder).folder) folders.push_back(folder);
  }
  return folders;
}

std::unique_ptr<ContentDatabase> OpenQtMimeDatabase(bool damaged, std::vector<std::string> notes) {
  // The module's place is fixed relative to the program's own folder, in the build tree as in an
  // installed tree; nothing from the environment or the working folder chooses it.
  const std::string path = ExeDir() + PERUTON_QT_MIME_MODULE;
  using Open = ContentDatabase* (*)(bool, std::vector<std::string>*);
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto open =
      module ? reinterpret_cast<Open>(::dlsym(module, "peruton_open_qt_mime_database")) : nullptr;
  if (!open) {
    const char* why = ::dlerror();
    notes.push_back(std::string(why ? why : path) + "; file types are not known");
    return std::make_unique<NoDatabase>(std::move(notes));
  }
  // The module stays loaded: the database lives as long as the program.
  return std::unique_ptr<ContentDatabase>(open(damaged, &notes));
}

}  // namespace peruton
