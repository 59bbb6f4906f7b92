// The fixed texts that the window and the command line both show, in one place.
#pragma once

namespace peruton {

// Title of the application, of its window while no file is shown and of its message boxes.
inline constexpr const char* kAppTitle = "ぺるとん";
// Labels of the size and extension of a file: the status bar's panels, the text block's lines.
inline constexpr const char* kSizeLabel = "Size：";
inline constexpr const char* kExtensionLabel = "拡張子：";
// What is said of a file whose kind, or whose content type, could not be named.
inline constexpr const char* kUnrecognisedText = "判別できませんでした";
// What is said of a path where no file is.
inline constexpr const char* kMissingText = "ファイルがありません";
// Label of the content type: the verdict field's tooltip, the text block's line.
inline constexpr const char* kContentLabel = "内容: ";
inline constexpr const char* kTrailingLabel = "後続データ: ";
// The hash field while a digest runs (kCancelledText, beside the digest result, when it was
// cancelled, failed or had no switch on).
inline constexpr const char* kHashingText = "ハッシュ値算出中...";

}  // namespace peruton
