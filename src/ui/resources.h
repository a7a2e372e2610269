#pragma once

#include <QString>

namespace vexlo {

// Registers the compiled ":/images" resources; call before any widget exists.
void initResources();

// The working folder "SundrelTemp" in the "Desktop" folder of `home`, created with any
// missing parent and left alone when present. Returns its path, or an empty text when it
// could not be created (the program starts anyway).
QString createWorkFolder(const QString &home);

// Everything the program does before its application object exists, in order: the image
// resources, the decoding of the first pictures (on a thread of its own), both text
// tables, the working folder (a failure is only reported), and the high-DPI settings that
// must precede the application object.
void prepareStart();

} // namespace vexlo
