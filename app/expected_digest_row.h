// The dump tab's expected-digest row: a field to paste a published digest into and, beside it,
// what the comparison with the file's digest says: a mark (a check for a match, a cross for a
// mismatch) in a colour that stands out from the field, a few words, the whole words as tooltips.
#pragma once

#include <QWidget>

#include "app/colours.h"
#include "view/expected_digest.h"

class QAction;
class QLabel;
class QLineEdit;

namespace peruton {

class ExpectedDigestRow final : public QWidget {
 public:
  explicit ExpectedDigestRow(QWidget* parent);

  QLineEdit* Field() const { return field_; }
  // Shows what CompareExpected said of the field's text.
  void Show(const ExpectedVerdict& verdict);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ChooseColours();

  QLabel* caption_;
  QLineEdit* field_;
  // Inside the field at its right end; hidden unless the outcome is a match or a mismatch.
  QAction* mark_;
  QLabel* result_;
  ExpectedVerdict shown_;
  // The mark's colours in the palette in use: a green and a red moved until they stand
  // kTextContrast from the field's background.
  Rgb match_, mismatch_;
};

}  // namespace peruton
