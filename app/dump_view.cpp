// The dump view: hex and character panes, the byte cursor, its keys, mouse and menu.
#include "app/dump_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <cmath>
#include <memory>

#include "app/qt_convert.h"

namespace peruton {

namespace {

QFont DumpFont() {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"),
                    QStringLiteral("Noto Sans Mono CJK JP")});
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPixelSize(15);
  // Unhinted advances keep a full-width character exactly two half-width columns wide (at 15
  // pixels a hinted half-width advance is rounded up to 8 while the full width stays 15).
  font.setHintingPreference(QFont::PreferNoHinting);
  // One font for every character: a fallback font would make its line taller and its glyph
  // wider. What the font lacks is drawn with a replacement glyph it has.
  font.setStyleStrategy(QFont::NoFontMerging);
  return font;
}

// The dump font's way to draw the decoded dump: a character fits when the font has it and it
// takes its bytes' columns. A byte without a character is shown as a middle dot (U+00B7, one
// column, a character no byte of the code page gives); a two-byte code whose character the font
// lacks, such as a user-defined one, as the geta mark 〓 (U+3013, two columns), which Japanese
// text has long used for a character that cannot be shown.
DisplayGlyphs DumpGlyphs(const QFont& font) {
  auto metrics = std::make_shared<QFontMetricsF>(font);
  auto known = std::make_shared<QHash<char32_t, bool>>();
  const qreal column = metrics->horizontalAdvance(QLatin1Char('0'));
  DisplayGlyphs glyphs;
  glyphs.fits = [metrics, known, column](char32_t code, int columns) {
    const char32_t key = code | char32_t(columns) << 24;
    auto seen = known->constFind(key);
    if (seen != known->cend()) return *seen;
    const bool fits =
        metrics->inFontUcs4(code) &&
        std::abs(metrics->horizontalAdvance(QString::fromUcs4(&code, 1)) - column * columns) < 0.01;
    known->insert(key, fits);
    return fits;
  };
  glyphs.one_column = glyphs.fits(U'\u00B7', 1) ? U'\u00B7' : U'.';
  glyphs.two_columns = glyphs.fits(U'\u3013', 2) ? U'\u3013' : 0;
  return glyphs;
}

}  // namespace

DumpView::DumpView(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setFont(DumpFont());
  // The byte cursor takes the mouse and the keys; the text cursor only shows where it is.
  setTextInteractionFlags(Qt::TextSelectableByKeyboard);
  setFocusPolicy(Qt::StrongFocus);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QPlainTextEdit::customContextMenuRequested, this,
          [this](const QPoint& at) { Menu(at); });
  glyphs_ = DumpGlyphs(font());
}

void DumpView::ShowDump(const std::string& dump) {
  if (dump == shown_dump_) return;
  shown_dump_ = dump;
  map_ = DumpMap(dump, glyphs_);
  setPlainText(ToQString(map_.ShownText()));
  cursor_.Reset(map_.ByteCount());
  ShowCursor();
}

int DumpView::WholeLineWidth() const {
  // 16 bytes of "XX ", two blanks, 16 characters of the pane and its closing blank.
  constexpr int kColumns = 16 * 3 + 2 + 16 + 1;
  const qreal text = QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')) * kColumns;
  return int(std::ceil(text + 2 * document()->documentMargin())) + 2 * frameWidth() +
         style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + 1;
}

void DumpView::SetSelectionColours(const SelectionColours& colours) {
  selection_ = colours;
  ShowCursor();
}

std::string DumpView::BytesFromCursor() const {
  if (!cursor_.Active()) return "";
  return map_.Bytes().substr(cursor_.Cursor());
}

void DumpView::ShowCursor() {
  QList<QTextEdit::ExtraSelection> marks;
  const auto mark = [&](TextRange range, const QTextCharFormat& format) {
    if (range.Empty()) return;
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(document());
    selection.cursor.setPosition(int(range.begin));
    selection.cursor.setPosition(int(range.end), QTextCursor::KeepAnchor);
    selection.format = format;
    marks.push_back(selection);
  };
  if (cursor_.Active()) {
    QTextCharFormat selected;
    selected.setBackground(ToQColor(selection_.background));
    selected.setForeground(ToQColor(selection_.text));
    // The selection line by line, the same bytes in both panes.
    const std::size_t end = cursor_.SelectionBegin() + cursor_.SelectionLength();
    for (std::size_t first = cursor_.SelectionBegin(); first < end;) {
      const std::size_t next = std::min(end, (first / 16 + 1) * 16);
      mark({map_.HexRange(first).begin, map_.HexRange(next - 1).end}, selected);
      mark({map_.PaneRange(first).begin, map_.PaneRange(next - 1).end}, selected);
      first = next;
    }
    // The cursor byte is boxed in by lines above and below, in both panes.
    QTextCharFormat cursor;
    cursor.setFontUnderline(true);
    cursor.setFontOverline(true);
    mark(map_.HexRange(cursor_.Cursor()), cursor);
    mark(map_.PaneRange(cursor_.Cursor()), cursor);
  }
  setExtraSelections(marks);
  if (cursor_.Active()) {
    const TextRange pane = map_.PaneRange(cursor_.Cursor());
    const TextRange at =
        cursor_.Pane() == DumpPane::kText && !pane.Empty() ? pane : map_.HexRange(cursor_.Cursor());
    QTextCursor caret(document());
    caret.setPosition(int(at.begin));
    setTextCursor(caret);
  }
  emit cursorMoved();
}

std::optional<DumpMap::Hit> DumpView::ByteUnder(const QPoint& point) const {
  const QTextCursor at = cursorForPosition(point);
  int position = at.position();
  // The nearest boundary lies after the character under the point when the point is left of it.
  if (at.positionInBlock() > 0 && cursorRect(at).left() > point.x()) --position;
  return map_.ByteAt(std::size_t(position));
}

void DumpView::mousePressEvent(QMouseEvent* event) {
  Mouse(event);
}
void DumpView::mouseDoubleClickEvent(QMouseEvent* event) {
  Mouse(event);
}
void DumpView::mouseMoveEvent(QMouseEvent* event) {
  Mouse(event);
}
// The press placed the cursor already; the text view's own release would move its selection.
void DumpView::mouseReleaseEvent(QMouseEvent*) {}

void DumpView::keyPressEvent(QKeyEvent* event) {
  if (!Key(event)) QPlainTextEdit::keyPressEvent(event);
}

void DumpView::Mouse(QMouseEvent* event) {
  const bool press =
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
      event->button() == Qt::LeftButton;
  const bool drag = event->type() == QEvent::MouseMove && (event->buttons() & Qt::LeftButton);
  if (press) setFocus(Qt::MouseFocusReason);
  if (press || drag) {
    if (const std::optional<DumpMap::Hit> hit = ByteUnder(event->position().toPoint())) {
      cursor_.Place(hit->byte, hit->pane, drag || event->modifiers() & Qt::ShiftModifier);
      ShowCursor();
    }
  }
}

bool DumpView::Key(QKeyEvent* event) {
  if (event->key() == Qt::Key_C &&
      event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
    CopyBytesAsText();
    return true;
  }
  if (event->matches(QKeySequence::Copy)) {
    CopyBytesAsHex();
    return true;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    cursor_.SelectAll();
    ShowCursor();
    return true;
  }
  const bool whole = event->modifiers() & Qt::ControlModifier;
  CursorMove move;
  switch (event->key()) {
    case Qt::Key_Left:
      move = CursorMove::kLeft;
      break;
    case Qt::Key_Right:
      move = CursorMove::kRight;
      break;
    case Qt::Key_Up:
      move = CursorMove::kUp;
      break;
    case Qt::Key_Down:
      move = CursorMove::kDown;
      break;
    case Qt::Key_Home:
      move = whole ? CursorMove::kFirst : CursorMove::kLineStart;
      break;
    case Qt::Key_End:
      move = whole ? CursorMove::kLast : CursorMove::kLineEnd;
      break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // A page scrolls the view; the cursor stays on its byte.
      verticalScrollBar()->triggerAction(event->key() == Qt::Key_PageUp
                                             ? QAbstractSlider::SliderPageStepSub
                                             : QAbstractSlider::SliderPageStepAdd);
      return true;
    default:
      return false;
  }
  cursor_.Move(move, event->modifiers() & Qt::ShiftModifier);
  ShowCursor();
  return true;
}

void DumpView::Menu(const QPoint& at) {
  QMenu menu(this);
  const std::pair<const char*, QKeySequence> items[] = {
      {"16進数でコピー", QKeySequence(QKeySequence::Copy)},
      {"テキストでコピー", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
      {"すべて選択", QKeySequence(QKeySequence::SelectAll)},
  };
  QAction* actions[3];
  for (int i = 0; i < 3; ++i) {
    actions[i] = menu.addAction(QString::fromUtf8(items[i].first));
    actions[i]->setShortcut(items[i].second);
    actions[i]->setShortcutContext(Qt::WidgetShortcut);
    actions[i]->setEnabled(cursor_.Active());
  }
  connect(actions[0], &QAction::triggered, this, [this] { CopyBytesAsHex(); });
  connect(actions[1], &QAction::triggered, this, [this] { CopyBytesAsText(); });
  connect(actions[2], &QAction::triggered, this, [this] {
    cursor_.SelectAll();
    ShowCursor();
  });
  menu.exec(viewport()->mapToGlobal(at));
}

std::string DumpView::SelectedBytes() const {
  if (!cursor_.Active()) return "";
  return map_.Bytes().substr(cursor_.SelectionBegin(), cursor_.SelectionLength());
}

void DumpView::CopyBytesAsHex() {
  if (cursor_.Active()) QGuiApplication::clipboard()->setText(ToQString(HexText(SelectedBytes())));
}

void DumpView::CopyBytesAsText() {
  if (cursor_.Active()) {
    QGuiApplication::clipboard()->setText(ToQString(PaneText(SelectedBytes(), glyphs_)));
  }
}

}  // namespace peruton
