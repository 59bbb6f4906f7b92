// A tiny builder of RIFF/AVI bytes, so that each test file reads as one line of chunks.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace peruton::test {

inline std::string le32(std::uint32_t x) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(x >> (8 * i));
  return s;
}

// Concatenation of byte strings.
inline std::string cat(std::initializer_list<std::string> parts) {
  std::string s;
  for (const std::string& p : parts) s += p;
  return s;
}

// A chunk: id, little-endian body size, body; no pad byte.
inline std::string chunk(const std::string& id, const std::string& body) {
  return id + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// A chunk header whose size field says `size`, whatever follows.
inline std::string chunk_header(const std::string& id, std::uint32_t size) {
  return id + le32(size);
}

inline std::string list(const std::string& type, const std::string& chunks) {
  return chunk("LIST", type + chunks);
}

// The 56-byte avih body with only the frame size filled in.
inline std::string avih(std::uint32_t width, std::uint32_t height) {
  return std::string(32, '\0') + le32(width) + le32(height) + std::string(16, '\0');
}

// A stream header body of `size` bytes (56 by default): type, handler, scale at 20, rate at 24.
inline std::string strh_body(const std::string& type, const std::string& handler,
                             std::uint32_t scale, std::uint32_t rate, std::size_t size = 56) {
  std::string s = type + handler + std::string(12, '\0') + le32(scale) + le32(rate);
  s.resize(size, '\0');
  return s;
}

// A 40-byte BITMAPINFOHEADER whose compression field holds `code`.
inline std::string bitmap_info(const std::string& code) {
  return std::string(16, '\0') + code + std::string(20, '\0');
}

// One stream list: a 56-byte stream header and a 40-byte format chunk.
inline std::string strl(const std::string& type, const std::string& handler, std::uint32_t scale,
                        std::uint32_t rate, const std::string& format_code = std::string(4, '\0')) {
  return list("strl", chunk("strh", strh_body(type, handler, scale, rate)) +
                          chunk("strf", bitmap_info(format_code)));
}

// A RIFF/AVI file: RIFF header, the hdrl list with the main header and `streams`, then a JUNK
// chunk, which ends the walk.
inline std::string avi(std::uint32_t width, std::uint32_t height, const std::string& streams) {
  std::string hdrl = list("hdrl", chunk("avih", avih(width, height)) + streams);
  std::string body = "AVI " + hdrl + chunk("JUNK", std::string(16, '\0'));
  return chunk("RIFF", body);
}

}  // namespace peruton::test
