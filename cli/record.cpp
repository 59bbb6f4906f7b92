// What peruton-cli learns of one file: existence, header, verdict, digests.
#include "cli/record.h"

#include "platform/numfmt.h"
#include "platform/text.h"
#include "view/single_file_view.h"

namespace peruton {

FileRecord InspectRecord(HeaderInspector& inspector, const std::string& path) {
  FileRecord r;
  r.path = path;
  r.name = FileNameOf(path);
  r.ext = ExtensionOf(path);
  try {
    r.recognised =
        inspector.ReadHeader(path, r.dump, r.type_code, r.description, r.size, &r.exists);
  } catch (const std::exception& e) {  // FileError, or memory running out
    r.error = e.what();
    r.recognised = false;
    r.type_code.clear();
    r.description.clear();
    std::uint64_t listed_size = 0;
    if (r.size == 0 && inspector.Files().IsRegularFile(path, &listed_size)) {
      r.size = static_cast<std::int64_t>(listed_size);
    }
  }
  r.size_text = FormatSizeText(r.size);
  r.ext_matches = r.recognised && ExtensionAgrees(path, r.type_code);
  return r;
}

}  // namespace peruton
