/*
 * Registers the compiled-in resource once, however often it is called.
 */
#include "monitor/ui/Resources.h"

#include <QtGlobal>

void InitMonitorResources() {
    static const bool s_registered = [] {
        Q_INIT_RESOURCE(korvalis);
        return true;
    }();
    (void)s_registered;
}
