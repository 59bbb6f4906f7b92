// Qt in the content-type folder outside its adapter: the include check must reject it.
#include <QMimeDatabase>
