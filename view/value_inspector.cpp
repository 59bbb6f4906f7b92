// The bytes at the dump's cursor as integers, floats, times and a character.
#include "view/value_inspector.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/cp932.h"

namespace peruton {

namespace {

constexpr const char* kInvalid = "無効";

// The first `n` bytes as an unsigned number in little- or big-endian order; the caller checks
// that `n` bytes are there.
std::uint64_t Unsigned(std::string_view bytes, std::size_t n, bool little) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[little ? n - 1 - i : i]);
    value = value << 8 | byte;
  }
  return value;
}

// `value`'s low `n` bytes taken as a two's-complement number.
std::int64_t Signed(std::uint64_t value, std::size_t n) {
  if (n == 8) return static_cast<std::int64_t>(value);
  const std::uint64_t sign = std::uint64_t{1} << (8 * n - 1);
  return static_cast<std::int64_t>(value ^ sign) - static_cast<std::int64_t>(sign);
}

// `digits` significant digits (9 read a float32 back exactly; 15 are what a float64 surely
// holds), with "." whatever the locale.
std::string FloatText(double value, int digits) {
  char text[64];
  const auto result =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
  return std::string(text, result.ptr);
}

// Days since 1970-01-01 as a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

std::string DateTime(std::int64_t year, unsigned month, unsigned day, unsigned hour,
                     unsigned minute, unsigned second) {
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(year),
                month, day, hour, minute, second);
  return text;
}

// Seconds since 1970-01-01 00:00:00 UTC.
std::string UtcText(std::int64_t seconds) {
  const std::int64_t days = (seconds >= 0 ? seconds : seconds - 86399) / 86400;
  const std::int64_t in_day = seconds - days * 86400;
  std::int64_t year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  if (year < 1 || year > 9999) return kInvalid;
  return DateTime(static_cast<int>(year), month, day, static_cast<unsigned>(in_day / 3600),
                  static_cast<unsigned>(in_day / 60 % 60), static_cast<unsigned>(in_day % 60));
}

// FAT's packed time (hours 5 bits, minutes 6, seconds/2 5) and date (years since 1980 7 bits,
// month 4, day 5).
std::string DosText(std::uint16_t time, std::uint16_t date) {
  const unsigned second = (time & 0x1F) * 2, minute = time >> 5 & 0x3F, hour = time >> 11;
  const unsigned day = date & 0x1F, month = date >> 5 & 0x0F, year = 1980 + (date >> 9);
  if (second > 59 || minute > 59 || hour > 23 || day == 0 || month == 0 || month > 12) {
    return kInvalid;
  }
  return DateTime(static_cast<int>(year), month, day, hour, minute, second);
}

// The character at the start of `bytes` and its code point: "あ (U+3042)". A lead byte with its
// trail is one character; a byte that is no character gives nothing.
std::string Cp932Text(std::string_view bytes) {
  for (std::size_t n : {std::size_t{2}, std::size_t{1}}) {
    if (bytes.size() < n) continue;
    const std::string shown = DecodeCp932ForDisplay(bytes.substr(0, n));
    // One code point: a lead byte of 0xC0-0xDF, or 0xE0-0xEF, 0xF0 and up (4 bytes).
    const auto lead = static_cast<unsigned char>(shown[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (length != shown.size()) continue;
    char32_t code = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) code = code << 6 | (shown[i] & 0x3F);
    if (code == 0xFFFD) return {};
    char text[32];
    std::snprintf(text, sizeof text, " (U+%04X)", static_cast<unsigned>(code));
    return shown + text;
  }
  return {};
}

}  // namespace

std::vector<InspectedValue> InspectValues(std::string_view bytes) {
  std::vector<InspectedValue> values;
  const auto add = [&](const char* label, std::size_t n, auto text) {
    values.push_back({label, bytes.size() >= n ? text() : std::string()});
  };
  const auto integer = [&](const char* label, std::size_t n, bool is_signed, bool little) {
    add(label, n, [&] {
      const std::uint64_t value = Unsigned(bytes, n, little);
      return is_signed ? std::to_string(Signed(value, n)) : std::to_string(value);
    });
  };
  integer("int8", 1, true, true);
  integer("uint8", 1, false, true);
  for (bool little : {true, false}) {
    integer(little ? "int16 LE" : "int16 BE", 2, true, little);
    integer(little ? "uint16 LE" : "uint16 BE", 2, false, little);
    integer(little ? "int32 LE" : "int32 BE", 4, true, little);
    integer(little ? "uint32 LE" : "uint32 BE", 4, false, little);
    integer(little ? "int64 LE" : "int64 BE", 8, true, little);
    integer(little ? "uint64 LE" : "uint64 BE", 8, false, little);
  }
  for (bool little : {true, false}) {
    add(little ? "float32 LE" : "float32 BE", 4, [&] {
      return FloatText(std::bit_cast<float>(static_cast<std::uint32_t>(Unsigned(bytes, 4, little))),
                       9);
    });
    add(little ? "float64 LE" : "float64 BE", 8,
        [&] { return FloatText(std::bit_cast<double>(Unsigned(bytes, 8, little)), 15); });
  }
  add("DOS 日時", 4, [&] {
    return DosText(static_cast<std::uint16_t>(Unsigned(bytes, 2, true)),
                   static_cast<std::uint16_t>(Unsigned(bytes.substr(2), 2, true)));
  });
  add("Unix 時刻 UTC", 4, [&] { return UtcText(Signed(Unsigned(bytes, 4, true), 4)); });
  add("FILETIME UTC", 8, [&] {
    // 100 ns ticks from 1601-01-01 to 1970-01-01.
    constexpr std::int64_t kEpochSeconds = 11644473600;
    return UtcText(static_cast<std::int64_t>(Unsigned(bytes, 8, true) / 10000000) - kEpochSeconds);
  });
  add("CP932 文字", 1, [&] { return Cp932Text(bytes); });
  return values;
}

}  // namespace peruton
