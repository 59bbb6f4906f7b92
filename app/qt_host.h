// What the Qt window gives its logic: the real open dialog and message boxes, and the real event
// queue, sleep, progress timer and closing of the window.
#pragma once

#include <QWidget>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "app/window_logic.h"

class QFileDialog;

namespace peruton {

class DialogQuestions final : public UserQuestions {
 public:
  // `dialog` and `save_dialog` give the window's open and save dialogs, made when first asked
  // for.
  DialogQuestions(QWidget& window, std::function<QFileDialog*()> dialog,
                  std::function<QFileDialog*()> save_dialog)
      : window_(window), dialog_(std::move(dialog)), save_dialog_(std::move(save_dialog)) {}

  std::optional<std::vector<std::string>> ChooseFiles() override;
  std::optional<std::string> ChooseSaveFile() override;
  // Without a parent the box is centred on the screen, as the one-argument summary wants.
  void ShowMessage(const std::string& title, const std::string& text) override;
  void ShowError(const std::string& title, const std::string& text) override;

 private:
  QWidget& window_;
  std::function<QFileDialog*()> dialog_;
  std::function<QFileDialog*()> save_dialog_;
};

// The work of a load runs on a thread of its own and posts what it found to the window's thread;
// the event loop keeps running beside it.
class EventLoopHost final : public WindowHost {
 public:
  explicit EventLoopHost(QWidget& window) : window_(window) {}
  ~EventLoopHost() override { WaitForBackground(); }
  // Nothing off the window's thread, whose event loop runs by itself.
  void ProcessEvents() override;
  void RunInBackground(std::function<void()> work) override;
  // Queued for the window's thread, which runs what waits in bunches of a few milliseconds, so
  // that many small posts wake it once and a long queue never holds it for long; dropped if the
  // window is gone by then. While posts come in a stream, the window's thread looks for them
  // every few milliseconds rather than being woken for each: a wake-up between threads costs
  // more system calls than the inspection of the small file a row is for.
  void Post(std::function<void()> task) override;
  void WaitForBackground() override;
  void Sleep(std::chrono::milliseconds duration) override;
  void CloseWindow() override;
  // The timer is the window's child named "progressTimer".
  void StartTimer(std::chrono::milliseconds interval, std::function<void()> tick) override;

 private:
  // Runs the tasks that wait, for a few milliseconds at most, then lets the event loop go on.
  void RunPosted();

  QWidget& window_;
  std::thread worker_;
  std::mutex posted_mutex_;
  std::deque<std::function<void()>> posted_;
  // A run of the posted tasks is queued or due on the window's thread: a post needs no wake.
  bool run_due_ = false;
};

}  // namespace peruton
