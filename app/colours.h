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
// Selected rows of the list and the progress text, with room above the minimum for
// anti-aliased glyph edges.
inline constexpr double kSelectionContrast = 6.0;
// A signal that is not text (a focus ring, an icon) against what surrounds it.
inline constexpr double kSignalContrast = 3.0;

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

// A signal drawn on either of two surroundings: `preferred` moved toward `text` (or, when that
// does not lead far enough, toward black or white) until it stands kSignalContrast from both.
Rgb ChooseSignalColour(Rgb preferred, Rgb text, Rgb surround, Rgb other_surround);

// A background for `text`: `background` moved away from the text until the text stands
// `contrast` from it.
Rgb ChooseBackgroundFor(Rgb text, Rgb background, double contrast);

}  // namespace peruton
