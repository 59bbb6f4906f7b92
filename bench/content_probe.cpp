// Prints the content type and the name's judgement of each path, one line each:
// "<agrees|disguised|unknown>\t<MIME or ->\t<path>". The classification bench compares
// databases with it before the command line is involved.
#include <cstdio>
#include <exception>
#include <string>

#include "content/content_type.h"
#include "content/families.h"
#include "platform/text.h"

int main(int argc, char** argv) {
  using namespace peruton;
  const ContentDatabase& database = HostContentDatabase();
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string path = argv[i];
    try {
      const Result<std::unique_ptr<InputFile>> opened = HostFileSystem().Open(path);
      if (!opened) {
        std::fprintf(stderr, "content_probe: %s\n", opened.Error().what());
        status = 1;
        continue;
      }
      InputFile& file = **opened;
      std::string head(1024, '\0');
      head.resize(file.Read(head.data(), head.size()));
      const ContentType content = database.OfContent(head, &file);
      const NameJudgement judgement =
          JudgeName(database, HostContentFamilies(), content, FileNameOf(path)).judgement;
      const char* word = judgement == NameJudgement::kAgrees      ? "agrees"
                         : judgement == NameJudgement::kDisguised ? "disguised"
                                                                  : "unknown";
      std::printf("%s\t%s\t%s\n", word, content.Known() ? content.mime.c_str() : "-", path.c_str());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "content_probe: %s\n", e.what());
      status = 1;
    }
  }
  return status;
}
