// peruton: no argument opens the window; one argument shows a summary of that file and ends;
// several become rows of the analysis list.
#include <QApplication>
#include <QFile>

#include "app/Unit1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("peruton"));
  QApplication::setWindowIcon(peruton::AppIcon());
  peruton::InstallQtJapanese();

  // The arguments as the system gave them; Qt's own options were taken out of argv above.
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);

  peruton::TMainForm form;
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
