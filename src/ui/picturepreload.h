#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <future>

// The pictures the window shows the moment it opens take longer to decode than most of
// the window takes to build. They are decoded on the application's thread pool, started
// right after the application object exists, so that decoding overlaps building the
// window. Nothing here may run before that object: the first thread that touches Qt
// becomes Qt's main thread.
namespace picturepreload {

// Starts decoding the files at `paths` (resource or file paths), each in a job of its
// own on the thread pool. A path that was started before is not started again.
void start(const QStringList &paths);

// Every image in the file at `path` (an icon file holds several sizes), in the file's
// order and in premultiplied ARGB: the result of start(), waiting for it if need be, the
// first time a started path is asked for; else decoded on the calling thread. Empty when
// the file cannot be read.
QVector<QImage> images(const QString &path);

// The first image of `path` smoothly scaled to `size`, scaled on the thread pool so that
// the caller can go on; get() the result where it is needed. A null image when the file
// cannot be read.
std::future<QImage> scaled(const QString &path, const QSize &size);

} // namespace picturepreload
