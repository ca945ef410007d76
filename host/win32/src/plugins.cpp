#include "plugins.h"

void registerPlugins(LumoraEngineRef engine)
{
    // Nothing to register: the keyring, the media engine, links, notifications and the other platform
    // services are compiled into the application module, so the host imports no plugin DLL and asks
    // for no registrar.
    (void)engine;
}
