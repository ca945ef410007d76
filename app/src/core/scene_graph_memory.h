// How Qt Quick holds pictures in memory, set for the whole process before the application object exists.
#pragma once

namespace lu {

// Decoded pictures are dropped once they are on the GPU, and the atlas for small pictures is smaller than Qt's
// default. A value already in the environment is kept.
void configureSceneGraphMemory();

} // namespace lu
