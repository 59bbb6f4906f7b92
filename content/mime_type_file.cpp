// A small reader of the XML that update-mime-database writes for each type: elements,
// attributes, text with entity and character references, comments, processing instructions and
// CDATA sections. Every position is checked against the text's end.
#include "content/mime_type_file.h"

#include <algorithm>
#include <cstdint>

#include "platform/byte_order.h"

namespace peruton {

namespace {

// UTF-8 of a character reference's code point; nothing for one XML does not allow.
void AppendCodePoint(std::uint32_t c, std::string& out) {
  if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
  AppendUtf8(c, out);
}

// `text` with its entity and character references replaced; an unknown one is kept as it is.
std::string Decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const std::size_t amp = text.find('&');
    out += text.substr(0, amp);
    if (amp == std::string_view::npos) break;
    text.remove_prefix(amp);
    const std::size_t semicolon = text.find(';');
    const std::string_view name =
        semicolon == std::string_view::npos ? std::string_view() : text.substr(1, semicolon - 1);
    static constexpr std::pair<std::string_view, char> kEntities[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      if (name == entity) {
        out += c;
        replaced = true;
      }
    }
    if (!replaced && name.size() >= 2 && name.size() <= 10 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      std::uint32_t c = 0;
      bool digits = name.size() > (hex ? 2u : 1u);
      for (const char d : name.substr(hex ? 2 : 1)) {
        const int value = d >= '0' && d <= '9'          ? d - '0'
                          : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                          : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                        : -1;
        if (value < 0) digits = false;
        c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(std::max(value, 0));
      }
      if (digits) {
        AppendCodePoint(c, out);
        replaced = true;
      }
    }
    if (replaced) {
      text.remove_prefix(semicolon + 1);
    } else {
      out += '&';
      text.remove_prefix(1);
    }
  }
  return out;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The value of the attribute `wanted` in the text between a tag's name and its end; nothing
// when the tag has none.
std::optional<std::string> Attribute(std::string_view attributes, std::string_view wanted) {
  std::size_t at = 0;
  while (at < attributes.size()) {
    while (at < attributes.size() && IsSpace(attributes[at])) ++at;
    const std::size_t equals = attributes.find('=', at);
    if (equals == std::string_view::npos) return std::nullopt;
    std::string_view name = attributes.substr(at, equals - at);
    while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
    std::size_t quote = equals + 1;
    while (quote < attributes.size() && IsSpace(attributes[quote])) ++quote;
    if (quote >= attributes.size() || (attributes[quote] != '"' && attributes[quote] != '\'')) {
      return std::nullopt;
    }
    const std::size_t close = attributes.find(attributes[quote], quote + 1);
    if (close == std::string_view::npos) return std::nullopt;
    if (name == wanted) return Decoded(attributes.substr(quote + 1, close - quote - 1));
    at = close + 1;
  }
  return std::nullopt;
}

// One piece of the text: a tag, or the text before the next one.
struct Piece {
  enum Kind { kStart, kEnd, kText, kDone } kind = kDone;
  std::string_view name;        // a tag's local name, without its prefix
  std::string_view attributes;  // a start tag's text after its name
  bool empty = false;           // a start tag that closes itself
  std::string text;             // decoded text or CDATA
};

class XmlPieces {
 public:
  explicit XmlPieces(std::string_view xml) : xml_(xml) {}

  Piece Next() {
    Piece piece;
    while (at_ < xml_.size()) {
      if (xml_[at_] != '<') {
        const std::size_t end = std::min(xml_.find('<', at_), xml_.size());
        piece.kind = Piece::kText;
        piece.text = Decoded(xml_.substr(at_, end - at_));
        at_ = end;
        return piece;
      }
      const std::string_view rest = xml_.substr(at_);
      if (rest.starts_with("<!--")) {
        if (!SkipPast("-->")) break;
      } else if (rest.starts_with("<![CDATA[")) {
        const std::size_t end = xml_.find("]]>", at_ + 9);
        if (end == std::string_view::npos) break;
        piece.kind = Piece::kText;
        piece.text = xml_.substr(at_ + 9, end - at_ - 9);
        at_ = end + 3;
        return piece;
      } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
        if (!SkipPast(rest[1] == '?' ? "?>" : ">")) break;
      } else {
        const std::size_t close = xml_.find('>', at_);
        if (close == std::string_view::npos) break;
        std::string_view tag = xml_.substr(at_ + 1, close - at_ - 1);
        at_ = close + 1;
        piece.kind = Piece::kStart;
        if (tag.starts_with('/')) {
          piece.kind = Piece::kEnd;
          tag.remove_prefix(1);
        } else if (tag.ends_with('/')) {
          piece.empty = true;
          tag.remove_suffix(1);
        }
        const std::size_t name_end = std::min(
            static_cast<std::size_t>(std::find_if(tag.begin(), tag.end(), IsSpace) - tag.begin()),
            tag.size());
        std::string_view name = tag.substr(0, name_end);
        if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) {
          name.remove_prefix(colon + 1);
        }
        if (name.empty()) break;
        piece.name = name;
        piece.attributes = tag.substr(name_end);
        return piece;
      }
    }
    at_ = xml_.size();
    return Piece{};
  }

 private:
  bool SkipPast(std::string_view end) {
    const std::size_t found = xml_.find(end, at_ + 2);
    if (found == std::string_view::npos) return false;
    at_ = found + end.size();
    return true;
  }

  std::string_view xml_;
  std::size_t at_ = 0;
};

// The languages a Japanese description is sought under, in QtCore's order for a Japanese
// locale.
constexpr std::string_view kJapanese[] = {"ja-Jpan-JP", "ja-JP", "ja"};

}  // namespace

std::optional<MimeTypeFile> ReadMimeTypeFile(std::string_view xml) {
  XmlPieces pieces(xml);
  Piece piece = pieces.Next();
  while (piece.kind == Piece::kText) piece = pieces.Next();
  if (piece.kind != Piece::kStart || piece.name != "mime-type") return std::nullopt;
  const std::optional<std::string> type = Attribute(piece.attributes, "type");
  if (!type || type->empty()) return std::nullopt;
  MimeTypeFile file;
  if (piece.empty) return file;
  std::string untranslated;
  std::size_t japanese_rank = std::size(kJapanese);  // of the description kept; lower is better
  std::string main_pattern;
  int depth = 1;  // inside the root
  while (depth > 0) {
    piece = pieces.Next();
    if (piece.kind == Piece::kDone) break;
    if (piece.kind == Piece::kEnd) {
      --depth;
      continue;
    }
    if (piece.kind != Piece::kStart) continue;
    if (depth == 1 && piece.name == "comment" && !piece.empty) {
      const std::string language = Attribute(piece.attributes, "xml:lang").value_or("");
      // The text up to the comment's end; an element inside a comment ends the reading, as it
      // stops QtCore's reader.
      std::string text;
      for (piece = pieces.Next(); piece.kind == Piece::kText; piece = pieces.Next()) {
        text += piece.text;
      }
      if (piece.kind != Piece::kEnd) break;
      // A later comment in the same language replaces an earlier one.
      if (language.empty()) {
        untranslated = std::move(text);
      } else if (const auto* rank = std::find(std::begin(kJapanese), std::end(kJapanese), language);
                 rank != std::end(kJapanese)) {
        const auto at = static_cast<std::size_t>(rank - std::begin(kJapanese));
        if (at <= japanese_rank) {
          japanese_rank = at;
          file.description = std::move(text);
        }
      }
      continue;
    }
    if (depth == 1 && piece.name == "glob-deleteall") {
      file.patterns.clear();
      main_pattern.clear();
    } else if (depth == 1 && piece.name == "glob") {
      const std::string pattern = Attribute(piece.attributes, "pattern").value_or("");
      if (main_pattern.empty() && pattern.starts_with('*')) main_pattern = pattern;
      if (std::find(file.patterns.begin(), file.patterns.end(), pattern) == file.patterns.end()) {
        file.patterns.push_back(pattern);
      }
    }
    if (!piece.empty) ++depth;
  }
  if (japanese_rank == std::size(kJapanese)) file.description = std::move(untranslated);
  if (!main_pattern.empty() && file.patterns.front() != main_pattern) {
    file.patterns.erase(std::find(file.patterns.begin(), file.patterns.end(), main_pattern));
    file.patterns.insert(file.patterns.begin(), main_pattern);
  }
  return file;
}

std::vector<std::string> ExtensionsOfPatterns(const std::vector<std::string>& patterns) {
  std::vector<std::string> extensions;
  for (const std::string& pattern : patterns) {
    if (pattern.size() <= 2 || !pattern.starts_with("*.") ||
        pattern.find_first_of("*?", 2) != std::string::npos) {
      continue;
    }
    std::string extension = pattern.substr(1);
    if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
      extensions.push_back(std::move(extension));
    }
  }
  return extensions;
}

}  // namespace peruton
