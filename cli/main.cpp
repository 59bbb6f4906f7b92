// peruton-cli: the header inspection for scripts and machines without a display.
#include <cstdio>
#include <string>

#include "app/single_file_view.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/record.h"

namespace {

void Write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int RunSummary(peruton::HeaderInspector& inspector, const std::string& path) {
  peruton::SingleFileView view(inspector);
  try {
    view.InspectFile(path);
  } catch (const peruton::FileError& e) {
    std::fprintf(stderr, "peruton-cli: %s\n", e.what());
    return 1;
  }
  Write(peruton::SummaryText(path, view.Fields()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  peruton::CliOptions options;
  std::string usage_error = peruton::ParseCliOptions(argc, argv, options);
  if (!usage_error.empty()) {
    std::fprintf(stderr, "peruton-cli: %s\n%s", usage_error.c_str(), peruton::kCliUsage);
    return 2;
  }
  if (options.help) {
    Write(peruton::kCliUsage);
    return 0;
  }
  if (options.version) {
    Write("peruton-cli " PERUTON_VERSION "\n");
    return 0;
  }

  peruton::HeaderInspector inspector;
  if (options.format == peruton::OutputFormat::kSummary) {
    return RunSummary(inspector, options.files.front());
  }

  int status = 0;
  std::string out;
  for (const std::string& path : options.files) {
    peruton::FileRecord record = peruton::InspectRecord(inspector, path);
    if (record.error) {
      Write(out);  // keep stdout and stderr in argument order on a shared terminal
      out.clear();
      std::fflush(stdout);
      std::fprintf(stderr, "peruton-cli: %s\n", record.error->c_str());
      status = 1;
    }
    switch (options.format) {
      case peruton::OutputFormat::kJson:
        peruton::AppendJsonLine(out, record);
        break;
      case peruton::OutputFormat::kRawDump:
        out += record.dump;
        break;
      default:
        peruton::AppendTextBlock(out, record, options.dump);
    }
    if (out.size() >= 1 << 16) {
      Write(out);
      out.clear();
    }
  }
  Write(out);
  return status;
}
