// The open dialog and message boxes of the window, answered and recorded by a test.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/window_logic.h"

namespace peruton::test {

// Records what the window asks; answers the open dialog from a queue.
class FakeQuestions final : public UserQuestions {
 public:
  std::vector<std::optional<std::vector<std::string>>> answers;
  std::vector<std::string> asked;  // "dialog", "message <title>|<text>", "error <title>|<text>"
  std::function<void()> while_dialog_shown;

  std::optional<std::vector<std::string>> ChooseFiles() override {
    asked.push_back("dialog");
    if (while_dialog_shown) while_dialog_shown();
    auto answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void ShowMessage(const std::string& title, const std::string& text) override {
    asked.push_back("message " + title + "|" + text);
  }
  void ShowError(const std::string& title, const std::string& text) override {
    asked.push_back("error " + title + "|" + text);
  }
  // Answers the save dialog.
  std::optional<std::string> save_answer;
  std::optional<std::string> ChooseSaveFile() override {
    asked.push_back("save");
    return save_answer;
  }
};

}  // namespace peruton::test
