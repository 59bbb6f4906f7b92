// peruton: no argument opens the window; one argument shows a summary of that file and ends;
// several become rows of the analysis list.
#include <QApplication>
#include <cstdio>

#include "app/drawn_icons.h"
#include "app/main_window.h"
#include "content/content_type.h"
#include "content/families.h"
#include "platform/console.h"

int main(int argc, char* argv[]) {
  // The file-type database is checked before any thread starts: a damaged cache is left out by
  // changing the environment QtCore reads. What it left out, and what the table of families
  // could not load, is said on standard error.
  std::vector<std::string> notes = peruton::HostContentDatabase().LoadNotes();
  for (std::string& note : peruton::FamiliesLoadNotes()) notes.push_back(std::move(note));
  for (const std::string& note : notes) std::fprintf(stderr, "peruton: %s\n", note.c_str());

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("peruton"));
  QApplication::setWindowIcon(peruton::AppIcon());
  peruton::InstallQtJapanese();

  // The arguments in UTF-8, Qt's own options taken out of argv above. On Windows they come from
  // the UTF-16 command line, which still holds Qt's options (none is given there in practice).
  const std::vector<std::string> arguments = peruton::ProgramArguments(argc, argv);

  peruton::MainWindow window;
  switch (window.Logic().Start(arguments)) {
    case peruton::StartResult::kEnd:
      return 0;
    case peruton::StartResult::kFailed:
      return 1;
    case peruton::StartResult::kRunWindow:
      break;
  }
  window.show();
  return QApplication::exec();
}
