// Shared view logic with a widget header: the include check must reject it.
#include <QWidget>
#include <string>
