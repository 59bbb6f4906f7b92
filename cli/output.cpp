// The command line's output forms for one file: text block, summary, dump.
#include "cli/output.h"

#include "cli/json.h"
#include "cli/terminal_text.h"
#include "platform/cp932.h"
#include "platform/error_text.h"
#include "view/analysis_list.h"
#include "view/name_content.h"
#include "view/texts.h"

namespace peruton {

namespace {

// How a name's type and the content type were related, in words and as a JSON value, for
// --explain.
struct LinkWords {
  NameLink link;
  const char* text;
  const char* key;
};
constexpr LinkWords kLinkWords[] = {
    {NameLink::kSame, "同じ型", "same"},
    {NameLink::kContentIsA, "内容は名前の型の一種", "content_is_a"},
    {NameLink::kNameIsA, "名前の型は内容の一種", "name_is_a"},
    {NameLink::kFamily, "同じ種類", "family"},
    {NameLink::kText, "テキスト", "text"},
    {NameLink::kCompressed, "圧縮された形", "compressed"},
};

const LinkWords* WordsOf(NameLink link) {
  for (const LinkWords& words : kLinkWords) {
    if (words.link == link) return &words;
  }
  return nullptr;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

// The content line of the text block: the content type, and the judgement of the name when
// there is one; a disguised file also gets the extension it should have.
std::string ContentLine(const FileInspection& r) {
  const ContentType& content = r.content.content;
  if (!content.Known()) return kUnrecognisedText;
  std::string text = TerminalText(content.description + " (" + content.mime + ")");
  if (r.content.judgement == NameJudgement::kAgrees) text += " 一致";
  if (r.content.judgement == NameJudgement::kDisguised) {
    text += " 偽装の疑い";
    const std::vector<std::string>& expected = ExpectedExtensions(content);
    if (!expected.empty()) text += "、本来の拡張子 " + TerminalText(expected.front());
  }
  return text;
}

}  // namespace

void AppendTextBlock(std::string& out, const FileInspection& r, bool with_dump, bool explain) {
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
    line(kMissingText, "");
    return;
  }
  if (r.error) {
    line("エラー: ", TerminalText(r.error->what()));
  } else {
    line("種類: ", r.recognised ? TerminalText(r.description) : kUnrecognisedText);
    // Standard input has no name, so no verdict and no line for it.
    if (r.recognised && r.ext_matches) {
      out += *r.ext_matches ? "  拡張子の一致: 一致\n" : "  拡張子の一致: 不一致\n";
    }
  }
  if (r.content_asked && r.exists) {
    line(kContentLabel, ContentLine(r));
    if (r.content.trailing) line(kTrailingLabel, TerminalText(TrailingText(*r.content.trailing)));
    if (explain) {
      const NameVerdict why = ExplainName(r.path, r.content.content);
      const ContentType& content = r.content.content;
      line("名前の型: ", why.name_types.empty() ? "なし" : TerminalText(Joined(why.name_types)));
      if (!content.container_evidence.empty()) {
        line("内容の根拠: ", "目録 (" + TerminalText(Joined(content.container_evidence)) + ")");
      } else if (content.Known()) {
        line("内容の根拠: ", content.from_signature ? "署名" : "テキストから推定");
      }
      if (!content.container_damage.empty()) {
        line("目録: ", "読めません (" + TerminalText(content.container_damage) + ")");
      }
      if (const LinkWords* words = WordsOf(why.link)) {
        std::string text = words->text;
        if (why.link == NameLink::kFamily) text += " (" + TerminalText(why.family) + ")";
        if (!why.agreeing_type.empty()) text += ": " + TerminalText(why.agreeing_type);
        line("一致の理由: ", text);
      }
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
void AppendJsonLine(std::string& out, const FileInspection& r, bool explain) {
  auto key = [&out](const char* name) {
    out += out.back() == '{' ? "\"" : ",\"";
    out += name;
    out += "\":";
  };
  auto boolean = [](bool b) { return b ? "true" : "false"; };
  out += '{';
  key("path");
  AppendJsonString(out, r.path);
  // A path that is not UTF-8 shows U+FFFD in "path"; its bytes, in hex, keep it exact, so no
  // two different paths come out alike.
  if (!IsUtf8(r.path)) {
    key("path_bytes");
    AppendJsonString(out, HexBytes(r.path));
  }
  key("name");
  AppendJsonString(out, r.name);
  key("ext");
  AppendJsonString(out, r.ext);
  key("exists");
  // A path that could not be examined may or may not hold a file: nobody can say.
  out += r.lookup.error_number != 0 ? "null" : boolean(r.exists);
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
  // Without a kind there is nothing for the extension to agree with, as the text block says.
  out += r.recognised && r.ext_matches ? boolean(*r.ext_matches) : "null";
  key("error");
  if (r.error) {
    AppendJsonString(out, r.error->what());
  } else {
    out += "null";
  }
  key("errno_name");
  const std::string errno_name = r.error ? ErrorName(r.error->ErrorNumber()) : std::string();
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
    digest(r.digest->asked.sha1, "sha1", r.digest->sha1);
    digest(r.digest->asked.sha256, "sha256", r.digest->sha256);
    digest(r.digest->asked.sha512, "sha512", r.digest->sha512);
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
    auto strings = [&](const std::vector<std::string>& items) {
      out += '[';
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        AppendJsonString(out, items[i]);
      }
      out += ']';
    };
    key("expected_extensions");
    strings(ExpectedExtensions(content));
    key("trailing");
    if (const std::optional<TrailingContent>& trailing = r.content.trailing) {
      out += "{\"format\":";
      AppendJsonString(out, trailing->format);
      out += ",\"offset\":" + std::to_string(trailing->offset) +
             ",\"size\":" + std::to_string(trailing->size) + ",\"content_type\":";
      if (trailing->content.Known()) {
        AppendJsonString(out, trailing->content.mime);
        out += ",\"content_name\":";
        AppendJsonString(out, trailing->content.description);
      } else {
        out += "null,\"content_name\":null";
      }
      out += '}';
    } else {
      out += "null";
    }
    if (explain) {
      const NameVerdict why = ExplainName(r.path, content);
      key("name_types");
      strings(why.name_types);
      key("content_source");
      out += !content.Known()                      ? "null"
             : !content.container_evidence.empty() ? "\"directory\""
             : content.from_signature              ? "\"signature\""
                                                   : "\"text\"";
      key("container_evidence");
      strings(content.container_evidence);
      key("container_damage");
      if (content.container_damage.empty()) {
        out += "null";
      } else {
        AppendJsonString(out, content.container_damage);
      }
      key("link");
      if (const LinkWords* words = WordsOf(why.link)) {
        AppendJsonString(out, words->key);
      } else {
        out += "null";
      }
      key("link_type");
      if (why.agreeing_type.empty()) {
        out += "null";
      } else {
        AppendJsonString(out, why.agreeing_type);
      }
      key("family");
      if (why.family.empty()) {
        out += "null";
      } else {
        AppendJsonString(out, why.family);
      }
    }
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
