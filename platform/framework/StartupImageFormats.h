// The image-format plug-ins that Qt sees while the program starts.
#pragma once

// Qt reads a picture whose format it is not told by loading every image-format plug-in to ask
// each whether it reads it, and its own arrow for a menu bar or toolbar that overflows is a PNG
// that it reads so while the first window is built. PNG is built into Qt: until the event loop
// first runs, Qt is shown only the TIFF plug-in, the one that the program's pictures need, and
// then every plug-in again. Does nothing when the TIFF plug-in is not installed. Main thread,
// after the application object exists.
void _LimitImageFormatsUntilTheEventLoopRuns();
