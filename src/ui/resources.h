#pragma once

#include <QString>

namespace vexlo {

// Registers the compiled ":/images" resources; call before any widget exists.
void initResources();

// The working folder "SundrelTemp" in the "Desktop" folder of `home`, created with any
// missing parent and left alone when present. Returns its path, or an empty text when it
// could not be created (the program starts anyway).
QString createWorkFolder(const QString &home);

// The settings that must precede the application object (high-DPI scaling and pixmaps, no
// OpenGL for the X11 platform), and nothing more: no Qt object, thread or file may come
// before that object, since the first thread that touches Qt becomes Qt's main thread.
void prepareApplication();

// What the program does once its application object exists and before it builds the
// window, in order: the image resources, the decoding of the first pictures (on the
// thread pool, overlapping the window's construction), both text tables, and the working
// folder (a failure is only reported).
void prepareStart();

} // namespace vexlo
