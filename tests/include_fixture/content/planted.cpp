// The content-type folder reaching up into the inspection: the include check must reject it.
#include "inspect/header.h"
