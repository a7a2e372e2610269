#include "resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerImages()
{
    Q_INIT_RESOURCE(resource);
}

namespace vexlo {
void initResources()
{
    registerImages();
}
} // namespace vexlo
