// Contrast arithmetic and the colour choices of the verdict field and the list's selection.
#include "app/colours.h"

#include <algorithm>
#include <cmath>

namespace peruton {

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
// Mixing goes in steps this fine; 64 steps change a channel by at most 4 at a time.
constexpr int kSteps = 64;

double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The first of `from` moved toward `to` in kSteps steps for which `good` holds; `to` when none.
template <typename Good>
Rgb MixUntil(Rgb from, Rgb to, Good good) {
  for (int step = 0; step < kSteps; ++step) {
    const Rgb mixed = Mix(from, to, double(step) / kSteps);
    if (good(mixed)) return mixed;
  }
  return to;
}

// Of black and white, the one that stands further from `colour`.
Rgb FarPole(Rgb colour) {
  return ContrastRatio(colour, kBlack) >= ContrastRatio(colour, kWhite) ? kBlack : kWhite;
}

}  // namespace

double RelativeLuminance(Rgb colour) {
  return 0.2126 * Linear(colour.r) + 0.7152 * Linear(colour.g) + 0.0722 * Linear(colour.b);
}

double ContrastRatio(Rgb a, Rgb b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb Mix(Rgb from, Rgb to, double amount) {
  auto channel = [amount](int f, int t) {
    return std::clamp(int(std::lround(f + (t - f) * amount)), 0, 255);
  };
  return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b)};
}

VerdictColours ChooseVerdictColours(Rgb window, Rgb text) {
  // Toward the text when it differs enough from the window to lead somewhere, else toward the
  // pole away from the window.
  const Rgb toward = ContrastRatio(window, text) >= 3 ? text : FarPole(window);
  const Rgb face = MixUntil(window, toward, [&](Rgb c) {
    return ContrastRatio(c, window) >= kVerdictBackgroundContrast;
  });
  const Rgb shown = MixUntil(text, FarPole(Mix(window, face, 0.5)), [&](Rgb c) {
    return std::min(ContrastRatio(c, face), ContrastRatio(c, window)) >= kTextContrast;
  });
  return {face, window, shown};
}

SelectionColours ChooseSelectionColours(Rgb highlight, Rgb highlighted_text) {
  const Rgb away = FarPole(highlighted_text);
  const Rgb background = MixUntil(highlight, away, [&](Rgb c) {
    return ContrastRatio(c, highlighted_text) >= kSelectionContrast;
  });
  return {background, highlighted_text};
}

Rgb ChooseSignalColour(Rgb preferred, Rgb text, Rgb surround, Rgb other_surround) {
  const auto good = [&](Rgb c) {
    return std::min(ContrastRatio(c, surround), ContrastRatio(c, other_surround)) >=
           kSignalContrast;
  };
  const Rgb toward = good(text) ? text : FarPole(Mix(surround, other_surround, 0.5));
  return MixUntil(preferred, toward, good);
}

Rgb ChooseBackgroundFor(Rgb text, Rgb background, double contrast) {
  return MixUntil(background, FarPole(text),
                  [&](Rgb c) { return ContrastRatio(c, text) >= contrast; });
}

}  // namespace peruton
