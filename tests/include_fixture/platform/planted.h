// A platform header that reaches up into the hash engines: the include check must reject it.
#include "hash/file_digester.h"
