// Built on iconv's CP932 table; the conversion descriptor is opened once per thread.
#include "platform/cp932.h"

#include <iconv.h>

#include <cstdint>

namespace peruton {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

class Cp932Decoder {
 public:
  Cp932Decoder() : cd_(::iconv_open("UTF-8", "CP932")) {}
  ~Cp932Decoder() {
    if (Ready()) ::iconv_close(cd_);
  }
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;

  // Appends the UTF-8 of one character of `length` bytes; false when it does not decode.
  bool Append(const char* in, std::size_t length, std::string& out) {
    if (!Ready()) return false;
    char buffer[8];
    char* src = const_cast<char*>(in);
    char* dst = buffer;
    std::size_t src_left = length, dst_left = sizeof buffer;
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) ||
        src_left != 0) {
      return false;
    }
    std::string_view utf8(buffer, sizeof buffer - dst_left);
    if (utf8.size() == 1) {
      unsigned char c = static_cast<unsigned char>(utf8[0]);
      if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7F) return false;
    } else if (utf8.size() == 2 && static_cast<unsigned char>(utf8[0]) == 0xC2 &&
               static_cast<unsigned char>(utf8[1]) < 0xA0) {
      return false;  // C1 controls
    }
    out += utf8;
    return true;
  }

 private:
  bool Ready() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t cd_;
};

}  // namespace

std::string DecodeCp932ForDisplay(std::string_view bytes) {
  thread_local Cp932Decoder decoder;
  std::string out;
  out.reserve(bytes.size() * 2);
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x20 && b < 0x7F) {  // ASCII is the same in CP932; most of a dump is hex digits
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    if (IsLeadByte(b) && i + 1 < bytes.size() && decoder.Append(bytes.data() + i, 2, out)) {
      i += 2;
      continue;
    }
    if (!decoder.Append(bytes.data() + i, 1, out)) out += kReplacement;
    ++i;
  }
  return out;
}

}  // namespace peruton
