#pragma once

#include "lumora_engine.h"

// Hands each native plugin the engine's registrar for its name.
void registerPlugins(LumoraEngineRef engine);
