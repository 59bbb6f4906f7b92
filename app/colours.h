// Colours of the window picked for contrast: relative luminance and contrast ratio as the WCAG
// define them, and the verdict and selection colours derived from the palette in use.
#pragma once

namespace peruton {

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double RelativeLuminance(Rgb colour);
// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter: 1 for equal colours, 21 for black on white.
double ContrastRatio(Rgb a, Rgb b);
// `from` moved toward `to` by `amount` (0 gives `from`, 1 gives `to`), each channel rounded.
Rgb Mix(Rgb from, Rgb to, double amount);

// How far apart the verdict field's two backgrounds are, and how far text stands from either.
inline constexpr double kVerdictBackgroundContrast = 1.6;
inline constexpr double kTextContrast = 4.5;
// Selected rows of the list, with room above the minimum for anti-aliased glyph edges.
inline constexpr double kSelectionContrast = 6.0;

// The verdict field's colours. The window colour (mismatch) is the palette's window colour as it
// is; the button face (match, the field's normal colour) is that colour moved toward the text
// colour until the two backgrounds are kVerdictBackgroundContrast apart. The text colour is the
// palette's, moved away from both backgrounds when it would stand less than kTextContrast from
// either.
struct VerdictColours {
  Rgb button_face;
  Rgb window;
  Rgb text;
};
VerdictColours ChooseVerdictColours(Rgb window, Rgb text);

// A selected row: the palette's highlight moved away from its highlighted text (toward black
// under light text, toward white under dark text) until the text stands kSelectionContrast from it.
struct SelectionColours {
  Rgb background;
  Rgb text;
};
SelectionColours ChooseSelectionColours(Rgb highlight, Rgb highlighted_text);

}  // namespace peruton
