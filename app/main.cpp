// peruton: no argument opens the window; one argument shows a summary of that file and ends;
// several become rows of the analysis list.
#include <QApplication>

#include "app/drawn_icons.h"
#include "app/main_window.h"
#include "platform/console.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("peruton"));
  QApplication::setWindowIcon(peruton::AppIcon());
  peruton::InstallQtJapanese();

  // The arguments in UTF-8, Qt's own options taken out of argv above. On Windows they come from
  // the UTF-16 command line, which still holds Qt's options (none is given there in practice).
  const std::vector<std::string> arguments = peruton::ProgramArguments(argc, argv);

  peruton::MainWindow form;
  switch (form.Logic().Start(arguments)) {
    case peruton::StartResult::kEnd:
      return 0;
    case peruton::StartResult::kFailed:
      return 1;
    case peruton::StartResult::kRunWindow:
      break;
  }
  form.show();
  return QApplication::exec();
}
