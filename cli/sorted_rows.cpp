// Compact rows for peruton-cli --sort, sorted with the analysis list's comparison.
#include "cli/sorted_rows.h"

#include <concepts>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/text.h"
#include "view/analysis_list.h"

namespace peruton {
namespace {

template <class T, class U>
concept Of = std::same_as<std::remove_const_t<T>, U>;

// Every member of a record, named once for packing and unpacking alike. Each overload takes its
// struct apart with a structured binding, which stops compiling when the struct gains or loses
// a member: a field added to the record cannot be dropped from the rows unnoticed.
template <class V, Of<DigestSwitches> T>
void Fields(V& v, T& s) {
  auto& [md5, crc16, crc32, sha1, sha256, sha512] = s;
  v(md5, crc16, crc32, sha1, sha256, sha512);
}

template <class V, Of<DigestResult> T>
void Fields(V& v, T& d) {
  auto& [asked, ok, md5, crc16, crc32, sha1, sha256, sha512, line, failure] = d;
  v(asked, ok, md5, crc16, crc32, sha1, sha256, sha512, line, failure);
}

template <class V, Of<ContentType> T>
void Fields(V& v, T& c) {
  auto& [mime, description, weak, from_signature, word_start, container_read, container_evidence,
         container_damage] = c;
  v(mime, description, weak, from_signature, word_start, container_read, container_evidence,
    container_damage);
}

template <class V, Of<TrailingContent> T>
void Fields(V& v, T& t) {
  auto& [format, offset, size, content] = t;
  v(format, offset, size, content);
}

template <class V, Of<NameContent> T>
void Fields(V& v, T& n) {
  auto& [content, judgement, trailing] = n;
  v(content, judgement, trailing);
}

template <class V, Of<PathLookup> T>
void Fields(V& v, T& l) {
  auto& [regular_file, size, error_number, folder, special, absent_error] = l;
  v(regular_file, size, error_number, folder, special, absent_error);
}

template <class V, Of<FileInspection> T>
void Fields(V& v, T& r) {
  auto& [path, name, ext, exists, lookup, size, size_text, recognised, type_code, description,
         ext_matches, dump, content_asked, content, digest, error, opened] = r;
  // The file kept open for the digest is closed by now: the digest has run.
  static_cast<void>(opened);
  v(path, name, ext, exists, lookup, size, size_text, recognised, type_code, description,
    ext_matches, dump, content_asked, content, digest, error);
}

template <class T, class V>
concept Composite = requires(V& v, T& x) {
  Fields(v, x);
};

// Writes fields into a string: numbers as little-endian base-128 (most take one byte), a text
// as its length and its bytes, an optional as a presence byte and its value.
class Packer {
 public:
  template <class... T>
  void operator()(const T&... fields) {
    (Put(fields), ...);
  }
  std::string Take() { return std::move(out_); }

 private:
  void Number(std::uint64_t n) {
    for (; n >= 0x80; n >>= 7) out_ += static_cast<char>(n | 0x80);
    out_ += static_cast<char>(n);
  }
  template <class T>
  void Put(const T& x) {
    if constexpr (Composite<const T, Packer>) {
      Fields(*this, x);
    } else if constexpr (std::same_as<T, bool>) {
      out_ += static_cast<char>(x);
    } else if constexpr (std::is_enum_v<T>) {
      Number(static_cast<std::uint64_t>(x));
    } else if constexpr (std::is_integral_v<T>) {
      // Zigzag, so that a negative number stays short too.
      const auto n = static_cast<std::int64_t>(x);
      Number((static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63));
    } else {
      static_assert(std::same_as<T, std::string>, "a field of a type with no packing");
      Number(x.size());
      out_ += x;
    }
  }
  template <class T>
  void Put(const std::optional<T>& x) {
    Put(x.has_value());
    if (x) Put(*x);
  }
  void Put(const std::vector<std::string>& items) {
    Number(items.size());
    for (const std::string& item : items) Put(item);
  }
  void Put(const FileError& e) {
    Put(std::string(e.what()));
    Put(e.ErrorNumber());
  }

  std::string out_;
};

// Reads back what Packer wrote, field by field in the same order.
class Unpacker {
 public:
  explicit Unpacker(std::string_view in) : in_(in) {}
  template <class... T>
  void operator()(T&... fields) {
    (Get(fields), ...);
  }

 private:
  std::uint64_t Number() {
    std::uint64_t n = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(in_[0]);
      in_.remove_prefix(1);
      n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if (byte < 0x80) return n;
    }
  }
  template <class T>
  void Get(T& x) {
    if constexpr (Composite<T, Unpacker>) {
      Fields(*this, x);
    } else if constexpr (std::same_as<T, bool>) {
      x = in_[0] != 0;
      in_.remove_prefix(1);
    } else if constexpr (std::is_enum_v<T>) {
      x = static_cast<T>(Number());
    } else if constexpr (std::is_integral_v<T>) {
      const std::uint64_t n = Number();
      x = static_cast<T>(static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1));
    } else {
      const auto n = static_cast<std::size_t>(Number());
      x.assign(in_.substr(0, n));
      in_.remove_prefix(n);
    }
  }
  void Get(std::vector<std::string>& items) {
    items.resize(static_cast<std::size_t>(Number()));
    for (std::string& item : items) Get(item);
  }
  template <class T>
  void Get(std::optional<T>& x) {
    bool present = false;
    Get(present);
    x.reset();
    if (present) x = Load<T>();
  }
  template <class T>
  T Load() {
    if constexpr (std::same_as<T, FileError>) {
      std::string text;
      int error_number = 0;
      Get(text);
      Get(error_number);
      return FileError(text, error_number);
    } else {
      T x{};
      Get(x);
      return x;
    }
  }

  std::string_view in_;
};

}  // namespace

void SortedRows::Add(FileInspection&& record) {
  if (!keep_dump_) record.dump.clear();
  Packer packer;
  Fields(packer, std::as_const(record));
  std::string row = packer.Take();
  row.shrink_to_fit();
  rows_.push_back(std::move(row));
}

FileInspection SortedRows::Rebuild(const std::string& row) {
  FileInspection record;
  Unpacker unpacker(row);
  Fields(unpacker, record);
  return record;
}

void SortedRows::WriteSorted(int column, int sign,
                             const std::function<void(const FileInspection&)>& write) const {
  // Only `column`'s text of each row decides its place: that text alone is kept while sorting.
  std::vector<std::string> keys;
  keys.reserve(rows_.size());
  for (const std::string& row : rows_) {
    const FileInspection record = Rebuild(row);
    if (column == 0) {
      keys.push_back(record.name);
    } else if (column >= 1 && column <= 4) {
      keys.push_back(ListCells(record)[static_cast<std::size_t>(column) - 1]);
    } else {
      keys.push_back(CheckText(record));
    }
  }
  auto texts_of = [&](std::size_t i) {
    RowTexts texts;
    if (column == 0) {
      texts.name = keys[i];
    } else if (column >= 1 && column <= 4) {
      texts.cells[static_cast<std::size_t>(column) - 1] = keys[i];
    } else {
      texts.check = keys[i];
    }
    return texts;
  };
  std::vector<std::size_t> order(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  StableMergeSort(order, [&](std::size_t a, std::size_t b) {
    return CompareRowTexts(column, sign, texts_of(a), texts_of(b));
  });
  keys = {};
  for (std::size_t i : order) write(Rebuild(rows_[i]));
}

}  // namespace peruton
