// The window's pictures, drawn in code so that they are sharp at any scale and take the
// palette's colours.
#pragma once

#include <QColor>
#include <QIcon>

namespace peruton {

// The verdict's sign in `ink` on the field's `background`: a check mark when the extension
// agrees, a warning sign (a filled triangle with an exclamation mark cut out) when it does not.
QIcon VerdictIcon(bool agrees, const QColor& ink, const QColor& background, qreal pixel_ratio);

// The expected digest's mark in `ink`: a check mark for a match, a cross for a mismatch.
QIcon DigestMatchIcon(bool match, const QColor& ink, qreal pixel_ratio);
// The mark of data after a format's end: a page with a block hanging below its last line.
QIcon TrailingDataIcon(const QColor& ink, qreal pixel_ratio);

// The exit button's picture: a cross in the button's text colour, readable in any palette.
QIcon ExitIcon(const QColor& ink, qreal pixel_ratio);

// The window icon: a page of hex rows under a magnifying glass.
QIcon AppIcon();

}  // namespace peruton
