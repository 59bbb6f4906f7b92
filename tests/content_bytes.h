// Files of common kinds built byte by byte, the same on every host: for the content-type tests
// on Linux and under Windows, where no tool makes them.
#pragma once

#include <string>
#include <vector>

namespace peruton {

struct ContentBytes {
  struct Kind {
    const char* name;
    std::string bytes;
    const char* mime;       // the content type the database gives
    const char* extension;  // a correct name's extension
    const char* disguise;   // an extension of an unrelated kind
  };

  static std::string Png() {
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);
  }

  // ProTracker module: 20-byte title, 31 sample records of 30 bytes, song length and restart,
  // 128 pattern numbers, then "M.K." at offset 1080.
  static std::string Mod() {
    std::string bytes(20, '\0');
    bytes.replace(0, 4, "song");
    for (int i = 0; i < 31; ++i)
      bytes += std::string(22, 's') + std::string("\0\0\0\x40\0\0\0\x01", 8);
    bytes += std::string("\x01\x7f", 2) + std::string(128, '\0') + "M.K." + std::string(1024, '\0');
    return bytes;
  }

  static std::vector<Kind> Kinds() {
    const std::string zip_entry(
        "PK\x03\x04\x14\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x05\0\0\0", 30);
    return {
        {"png", Png(), "image/png", ".png", ".jpg"},
        {"gif", "GIF89a\x01\0\x01\0\0\0\0", "image/gif", ".gif", ".pdf"},
        {"jpeg-exif",
         std::string("\xff\xd8\xff\xe1\0\x10"
                     "Exif\0\0II*\0\x08\0\0\0",
                     20),
         "image/jpeg", ".jpg", ".exe"},
        {"webp", std::string("RIFF\x24\0\0\0WEBPVP8 \x18\0\0\0", 20), "image/webp", ".webp",
         ".avi"},
        {"wave", std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0", 20), "audio/x-wav", ".wav",
         ".mp3"},
        {"pdf", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n", "application/pdf", ".pdf",
         ".docx"},
        {"zip", zip_entry + "a.txt", "application/zip", ".zip", ".jpg"},
        {"epub",
         zip_entry.substr(0, 26) + std::string("\x08\0\0\0", 4) + "mimetypeapplication/epub+zip",
         "application/epub+zip", ".epub", ".pdf"},
        {"gzip", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\x01\0\0\xff\xff", 15),
         "application/gzip", ".gz", ".txt"},
        {"7z", std::string("7z\xbc\xaf\x27\x1c\0\x04", 8) + std::string(24, '\0'),
         "application/x-7z-compressed", ".7z", ".png"},
        {"elf",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x3e\0",
                     20) +
             std::string(44, '\0'),
         "application/x-executable", "", ".txt"},
        {"pe", std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0", 16) + std::string(48, '\0'),
         "application/x-ms-dos-executable", ".exe", ".pdf"},
        {"sqlite", std::string("SQLite format 3\0\x10\0\x01\x01", 20) + std::string(80, '\0'),
         "application/vnd.sqlite3", ".sqlite3", ".jpg"},
        {"ole", std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + std::string(504, '\0'),
         "application/x-ole-storage", ".msi", ".zip"},
        {"html", "<!DOCTYPE html>\n<html><body>hi</body></html>\n", "text/html", ".html", ".jpg"},
        {"shell", "#!/bin/sh\necho hi\n", "application/x-shellscript", ".sh", ".pdf"},
        {"mod", Mod(), "audio/x-mod", ".mod", ".txt"},
    };
  }
};

}  // namespace peruton
