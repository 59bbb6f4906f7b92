// CP932 characters decoded by iconv's table; the conversion descriptor is opened once per thread.
#include <iconv.h>

#include <cstdint>

#include "platform/cp932_char.h"

namespace peruton {
namespace {

// Turns one or two CP932 bytes into a code point through an iconv descriptor that each thread
// opens on its first call and closes when it ends. Each decode first resets the descriptor, so a
// failed one leaves no state behind, then converts to UTF-32LE. When the open failed, every decode
// returns false.
class Cp932Decoder {
 public:
  Cp932Decoder() : cd_(::iconv_open("UTF-32LE", "CP932")) {}
  ~Cp932Decoder() {
    if (Ready()) ::iconv_close(cd_);
  }
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;

  bool Decode(const char* in, std::size_t length, char32_t& code_point) {
    if (!Ready()) return false;
    unsigned char buffer[8];
    char* src = const_cast<char*>(in);
    char* dst = reinterpret_cast<char*>(buffer);
    std::size_t src_left = length, dst_left = sizeof buffer;
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Exactly four output bytes with no input left means one character, so two single-byte
    // characters (eight bytes) are refused.
    if (::iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) ||
        src_left != 0 || sizeof buffer - dst_left != 4) {
      return false;
    }
    // Bytes 82 A0 come out as 42 30 00 00, which gives U+3042.
    code_point = static_cast<char32_t>(buffer[0] | buffer[1] << 8 | buffer[2] << 16 |
                                       static_cast<std::uint32_t>(buffer[3]) << 24);
    return true;
  }

 private:
  bool Ready() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t cd_;
};

}  // namespace

bool DecodeCp932Character(const char* in, std::size_t length, char32_t& code_point) {
  thread_local Cp932Decoder decoder;
  return decoder.Decode(in, length, code_point);
}

}  // namespace peruton
