#pragma once

// Opens a console of our own and points the standard streams, ours and the engine's, at it.
void attachDebugConsole();
