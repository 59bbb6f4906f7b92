// The command line's output forms for one file: text block, summary, dump.
#include "cli/output.h"

#include "cli/json.h"
#include "cli/terminal_text.h"
#include "platform/cp932.h"
#include "platform/error_text.h"
#include "view/analysis_list.h"
#include "view/texts.h"

namespace peruton {

void AppendTextBlock(std::string& out, const FileInspection& r, bool with_dump) {
  // One line of the block under its path: a label and its text, indented.
  auto line = [&out](std::string_view label, std::string_view text) {
    out += "  ";
    out += label;
    out += text;
    out += '\n';
  };
  out += TerminalText(r.path);
  out += '\n';
  if (!r.exists) {
    line("ファイルがありません", "");
    return;
  }
  if (r.error) {
    line("エラー: ", TerminalText(*r.error));
  } else {
    line("種類: ", r.recognised ? TerminalText(r.description) : kUnrecognisedText);
    // Standard input has no name, so no verdict and no line for it.
    if (r.recognised && r.ext_matches) {
      out += *r.ext_matches ? "  拡張子の一致: 一致\n" : "  拡張子の一致: 不一致\n";
    }
  }
  if (r.content_asked && r.exists) {
    // One line: the content type, and the judgement of the name when there is one.
    const ContentType& content = r.content.content;
    if (content.Known()) {
      std::string text = content.description + " (" + content.mime + ")";
      if (r.content.judgement == NameJudgement::kDisguised) text += " 偽装の疑い";
      if (r.content.judgement == NameJudgement::kAgrees) text += " 一致";
      line(kContentLabel, text);
    } else {
      line(kContentLabel, kUnrecognisedText);
    }
  }
  line(kSizeLabel, r.size_text);
  line(kExtensionLabel, TerminalText(r.ext));
  if (r.digest) {
    // The window's hash line starts with two blanks already; the cancel word gets the block's.
    out += r.digest->ok ? r.digest->line : "  " + r.digest->line;
    out += '\n';
  }
  if (with_dump && !r.dump.empty()) {
    for (char c : DecodeCp932ForDisplay(r.dump)) {
      if (c != '\r') out += c;  // the dump's CR LF would show as stray characters in some pagers
    }
    if (out.back() != '\n') out += '\n';
  }
}

// One key after another, in the order the line has them: long, but read top to bottom it is the
// line's layout, which splitting it would scatter.
void AppendJsonLine(std::string& out, const FileInspection& r) {
  auto key = [&out](const char* name) {
    out += out.back() == '{' ? "\"" : ",\"";
    out += name;
    out += "\":";
  };
  auto boolean = [](bool b) { return b ? "true" : "false"; };
  out += '{';
  key("path");
  AppendJsonString(out, r.path);
  key("name");
  AppendJsonString(out, r.name);
  key("ext");
  AppendJsonString(out, r.ext);
  key("exists");
  out += boolean(r.exists);
  key("size");
  out += std::to_string(r.size);
  key("size_text");
  AppendJsonString(out, r.size_text);
  key("recognised");
  out += boolean(r.recognised);
  key("type_code");
  AppendJsonString(out, r.type_code);
  key("description");
  AppendJsonString(out, r.description);
  key("ext_matches");
  out += r.ext_matches ? boolean(*r.ext_matches) : "null";
  key("error");
  if (r.error) {
    AppendJsonString(out, *r.error);
  } else {
    out += "null";
  }
  key("errno_name");
  const std::string errno_name = r.error ? ErrorName(r.error_number) : std::string();
  if (errno_name.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, errno_name);
  }
  if (r.digest) {
    auto digest = [&](bool asked, const char* name, const std::string& hex) {
      if (!asked) return;
      key(name);
      if (r.digest->ok) {
        AppendJsonString(out, hex);
      } else {
        out += "null";
      }
    };
    digest(r.digest->asked.md5, "md5", r.digest->md5);
    digest(r.digest->asked.crc16, "crc16", r.digest->crc16);
    digest(r.digest->asked.crc32, "crc32", r.digest->crc32);
  }
  if (r.content_asked) {
    const ContentType& content = r.content.content;
    auto text_or_null = [&](const std::string& text) {
      if (content.Known()) {
        AppendJsonString(out, text);
      } else {
        out += "null";
      }
    };
    key("content_type");
    text_or_null(content.mime);
    key("content_name");
    text_or_null(content.description);
    key("disguised");
    out += r.content.judgement == NameJudgement::kUnknown
               ? "null"
               : boolean(r.content.judgement == NameJudgement::kDisguised);
  }
  out += "}\n";
}

std::string ErrorLine(const std::string& text, int error_number) {
  return WithReason("peruton-cli: " + TerminalText(text), error_number) + "\n";
}

std::string FileErrorLine(const std::string& path, const std::string& text, int error_number) {
  if (text == OpenErrorText(path)) return ErrorLine(text, error_number);
  return ErrorLine(path + ": " + text, error_number);
}

}  // namespace peruton
