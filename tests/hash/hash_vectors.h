// One table of inputs with their MD5, CRC-16/MCRF4XX and CRC-32/ISO-HDLC values, shared by the
// engine tests (every kernel) and the digester tests. Expected values come from independent
// implementations (Python's hashlib and zlib, and a bit-at-a-time CRC-16).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace peruton::testing {

// Bytes of a cycle of 251 (a prime) values: blocks of 64 or 8192 bytes taken at different
// offsets never repeat each other, so swapped or skipped blocks change every digest.
inline std::vector<std::uint8_t> CycleBytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>(((i % 251) * 151 + 17) & 0xFF);
  }
  return bytes;
}

struct HashVector {
  const char* name;
  const char* text;    // the input when not null
  std::size_t length;  // else this many CycleBytes
  const char* md5;
  const char* crc16;
  const char* crc32;

  std::vector<std::uint8_t> Bytes() const {
    if (!text) return CycleBytes(length);
    const std::string s(text);
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }
};

inline constexpr std::size_t k65Blocks = 65 * 8192;

inline const std::vector<HashVector>& HashVectors() {
  static const std::vector<HashVector> rows = {
      {"Empty", "", 0, "D41D8CD98F00B204E9800998ECF8427E", "FFFF", "00000000"},
      {"LetterA", "a", 0, "0CC175B9C0F1B6A831C399E269772661", "7D08", "E8B7BE43"},
      {"Abc", "abc", 0, "900150983CD24FB0D6963F7D28E17F72", "61DA", "352441C2"},
      {"Digits", "123456789", 0, "25F9E794323B453885F5181F1B624D0B", "6F91", "CBF43926"},
      {"MessageDigest", "message digest", 0, "F96B697D7CB7938D525A2F31AAF161D0", "2D40",
       "20159D7F"},
      {"Alphabet", "abcdefghijklmnopqrstuvwxyz", 0, "C3FCD3D76192E4007DFB496CCA67E13B", "F2BC",
       "4C2750BD"},
      {"Crc32LeadingZero", "33", 0, "182BE0C5CDCD5072BB1864CDEE4D3D6E", "6F6A", "0A6216D9"},
      {"Cycle1", nullptr, 1, "47ED733B8D10BE225ECEBA344D533586", "0E8F", "B8B2CF7F"},
      {"Cycle55", nullptr, 55, "3BFE2A27353B49D44F3241A9F0CF962E", "784F", "CFFAA6C2"},
      {"Cycle56", nullptr, 56, "9BEB4AA99E45501F389CBCDF7E7CC69D", "1D91", "A41154BB"},
      {"Cycle63", nullptr, 63, "7F8290A149F166139612C62936D9C482", "CD7C", "C20C29DB"},
      {"Cycle64", nullptr, 64, "0A876A58EB137365F6CBB98E6A1E546E", "27FF", "05CD314A"},
      {"Cycle65", nullptr, 65, "2D1D01A770B646C3D169FD03B631D9D2", "C85B", "B5DA6870"},
      {"Cycle119", nullptr, 119, "40BB2B89515FC1504FC760695BF03705", "2C29", "3605820B"},
      {"Cycle120", nullptr, 120, "1F5EF905C881149DB71DB9F393BB321B", "DDF9", "DD34133B"},
      {"Cycle8191", nullptr, 8191, "25064476CE7F8B3604C766853A657069", "397D", "ED333656"},
      {"Cycle8192", nullptr, 8192, "4D868D4E94ED23BA0039F61090F8DF80", "D18C", "36E113B0"},
      {"Cycle8193", nullptr, 8193, "35C10F4444CB10620DA84613717F36CE", "2CBB", "3E57FCB8"},
      {"Cycle65BlocksLess1", nullptr, k65Blocks - 1, "084FDC705E1FEC1D714BFFB9D8008947", "8640",
       "33997596"},
      {"Cycle65Blocks", nullptr, k65Blocks, "A7B57CC643D282743066F6FEAC83C708", "D323", "205376B6"},
      {"Cycle65BlocksPlus1", nullptr, k65Blocks + 1, "05A37765AB028F1DDE4805017F0615D1", "8BA3",
       "92FDB79D"},
      {"Cycle1000000", nullptr, 1000000, "5D750C14710D842964256840E7231402", "850D", "FA5CCAF7"},
      {"Cycle3000017", nullptr, 3000017, "CF2C05DD3FF779C9B2E078F7394B85E4", "6EB0", "11D3D739"},
  };
  return rows;
}

}  // namespace peruton::testing
