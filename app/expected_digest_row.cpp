// The expected-digest row: its widgets, its marks and their colours.
#include "app/expected_digest_row.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/drawn_icons.h"
#include "app/qt_convert.h"

namespace peruton {

namespace {

// A green for a match and a red for a mismatch, as a user expects them; ChooseColours moves
// each until it stands out from the field in the palette in use.
constexpr Rgb kMatchGreen{0x1e, 0x88, 0x3c};
constexpr Rgb kMismatchRed{0xd3, 0x2f, 0x2f};
// The field's height, as the verdict and hash fields above it.
constexpr int kFieldHeight = 21;

}  // namespace

ExpectedDigestRow::ExpectedDigestRow(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 2, 1);
  row->setSpacing(4);
  caption_ = new QLabel(QStringLiteral("期待値"), this);
  caption_->setObjectName(QStringLiteral("expectedCaption"));
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("expectedField"));
  field_->setFixedHeight(kFieldHeight);
  field_->setPlaceholderText(QStringLiteral("期待されるハッシュ値を貼り付け"));
  caption_->setBuddy(field_);
  mark_ = field_->addAction(QIcon(), QLineEdit::TrailingPosition);
  mark_->setObjectName(QStringLiteral("expectedMark"));
  mark_->setVisible(false);
  result_ = new QLabel(this);
  result_->setObjectName(QStringLiteral("expectedResult"));
  // Room for the longest short text, so that the field does not jump as the outcome changes.
  result_->setMinimumWidth(
      result_->fontMetrics().horizontalAdvance(QStringLiteral("SHA256 は未計算")) + 4);
  row->addWidget(caption_);
  row->addWidget(field_, 1);
  row->addWidget(result_);
  setFixedHeight(kFieldHeight + 1);
  ChooseColours();
  Show(CompareExpected("", ""));
}

void ExpectedDigestRow::Show(const ExpectedVerdict& verdict) {
  shown_ = verdict;
  const bool match = verdict.outcome == ExpectedOutcome::kMatch;
  const bool marked = match || verdict.outcome == ExpectedOutcome::kMismatch;
  mark_->setVisible(marked);
  if (marked) {
    mark_->setIcon(
        DigestMatchIcon(match, ToQColor(match ? match_ : mismatch_), devicePixelRatioF()));
  }
  const QString words = ToQString(verdict.words);
  result_->setText(ToQString(verdict.brief));
  for (QWidget* widget : {static_cast<QWidget*>(field_), static_cast<QWidget*>(result_)}) {
    widget->setToolTip(words);
  }
  mark_->setToolTip(words);
  field_->setAccessibleDescription(words);
}

// From the row's own palette, which the field inherits: a palette change reaches the row before
// its children.
void ExpectedDigestRow::ChooseColours() {
  const Rgb base = ToRgb(palette().color(QPalette::Base));
  // Each moved away from the field until it stands as far from it as text does, more than the
  // signal contrast, so that the thin strokes' anti-aliased edges stand out too.
  match_ = ChooseBackgroundFor(base, kMatchGreen, kTextContrast);
  mismatch_ = ChooseBackgroundFor(base, kMismatchRed, kTextContrast);
}

void ExpectedDigestRow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) {
    ChooseColours();
    Show(shown_);
  }
  QWidget::changeEvent(event);
}

}  // namespace peruton
