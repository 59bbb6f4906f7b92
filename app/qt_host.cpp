// The real dialogs, message boxes, event queue and timer behind the window logic's seams.
#include "app/qt_host.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <chrono>

#include "app/qt_convert.h"
#include "platform/thread_priority.h"

namespace peruton {

namespace {

// Message boxes break lines at LF; the CR of a CR LF would show as a stray mark.
QString MessageText(const std::string& text) {
  QString shown = ToQString(text);
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return shown;
}

}  // namespace

// Paths are UTF-8 inside the program on every host (on Windows, QFile::encodeName would give the
// ANSI code page, which cannot hold every name).
std::optional<std::vector<std::string>> DialogQuestions::ChooseFiles() {
  QFileDialog* dialog = dialog_();
  const int result = dialog->exec();
  // A completion list still open when the dialog closed would stay on top of the window and
  // take its next click.
  for (QCompleter* completer : dialog->findChildren<QCompleter*>()) completer->popup()->hide();
  if (result != QDialog::Accepted) return std::nullopt;
  std::vector<std::string> paths;
  for (const QString& path : dialog->selectedFiles()) paths.push_back(path.toStdString());
  return paths;
}

std::optional<std::string> DialogQuestions::ChooseSaveFile() {
  QFileDialog* dialog = save_dialog_();
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog->selectedFiles().front().toStdString();
}

void DialogQuestions::ShowMessage(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, ToQString(title), MessageText(text), QMessageBox::Ok);
  box.exec();
}

void DialogQuestions::ShowError(const std::string& title, const std::string& text) {
  QMessageBox box(QMessageBox::Critical, ToQString(title), MessageText(text), QMessageBox::Ok,
                  window_.isVisible() ? &window_ : nullptr);
  box.exec();
}

void EventLoopHost::ProcessEvents() {
  if (QThread::currentThread() == window_.thread()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

void EventLoopHost::RunInBackground(std::function<void()> work) {
  WaitForBackground();  // the last load's thread, which has posted its end already
  worker_ = std::thread([work = std::move(work)] {
    LowerThisThreadPriority();
    work();
  });
}

void EventLoopHost::Post(std::function<void()> task) {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(posted_mutex_);
    wake = !run_due_;
    run_due_ = true;
    posted_.push_back(std::move(task));
  }
  if (wake)
    QMetaObject::invokeMethod(
        &window_, [this] { RunPosted(); }, Qt::QueuedConnection);
}

void EventLoopHost::RunPosted() {
  constexpr std::chrono::milliseconds kBunch{8};
  // How soon the window's thread looks again after a run that found tasks: the rows of a load
  // come in a stream, and appear this much later at most.
  constexpr std::chrono::milliseconds kLookAgain{4};
  const auto until = std::chrono::steady_clock::now() + kBunch;
  bool ran = false;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> lock(posted_mutex_);
      if (posted_.empty()) {
        // A run that found nothing ends the stream: the next post wakes this thread.
        if (!ran) {
          run_due_ = false;
          return;
        }
        break;
      }
      if (std::chrono::steady_clock::now() >= until) {
        QMetaObject::invokeMethod(
            &window_, [this] { RunPosted(); }, Qt::QueuedConnection);
        return;
      }
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    task();
    ran = true;
  }
  QTimer::singleShot(kLookAgain, &window_, [this] { RunPosted(); });
}

void EventLoopHost::WaitForBackground() {
  if (worker_.joinable()) worker_.join();
}

void EventLoopHost::Sleep(std::chrono::milliseconds duration) {
  QThread::msleep(static_cast<unsigned long>(duration.count()));
}

void EventLoopHost::CloseWindow() {
  window_.close();
}

void EventLoopHost::StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) {
  auto* timer = new QTimer(&window_);
  timer->setObjectName(QStringLiteral("progressTimer"));
  timer->setInterval(interval);
  QObject::connect(timer, &QTimer::timeout, &window_, std::move(tick));
  timer->start();
}

}  // namespace peruton
