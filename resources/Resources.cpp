#include "resources/Resources.h"

#include <QtCore/qglobal.h>

// The app library is static: its resources are registered explicitly, outside any namespace.
static void InitIconResources() { Q_INIT_RESOURCE(icons); }

void InitResources() { InitIconResources(); }
