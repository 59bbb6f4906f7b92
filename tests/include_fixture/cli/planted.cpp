// A command-line file that reaches into the window: the include check must reject it.
#include "app/main_window.h"
#include "view/single_file_view.h"
