// The value inspector: the bytes from the dump's cursor read as the fields of a header are read —
// integers of 8 to 64 bits in both byte orders, floats, DOS, Unix and Windows times, a CP932
// character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace peruton {

struct InspectedValue {
  const char* label;
  std::string value;  // empty where too few bytes follow the cursor, or the bytes mean nothing
};

// Each reading of `bytes` (those from the cursor to the end of the dump), in a fixed order of
// labels: 8/16/32/64-bit signed and unsigned integers (16 bits and more little endian, then big
// endian), float32 and float64 in both orders, the DOS time and date (time word first, as FAT
// and ZIP keep them), Unix time (signed 32 bits, little endian), Windows FILETIME (64 bits,
// little endian, 100 ns since 1601), and the CP932 character at the cursor with its code point.
// Floats show 9 (float32) or 15 (float64) significant digits. Times are given as
// "YYYY-MM-DD HH:MM:SS" (Unix and FILETIME in UTC); a DOS time whose fields are out of range, or
// a FILETIME past year 9999, gives "無効".
std::vector<InspectedValue> InspectValues(std::string_view bytes);

}  // namespace peruton
