#include "diag.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace diag {
namespace {

QMutex &sinkMutex()
{
    static QMutex m;
    return m;
}

Sink &currentSink()
{
    static Sink s;
    return s;
}

} // namespace

void line(const QString &text)
{
    QMutexLocker lock(&sinkMutex());
    if (currentSink()) {
        currentSink()(text);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Sink setSink(Sink sink)
{
    QMutexLocker lock(&sinkMutex());
    Sink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}

void silence()
{
    setSink([](const QString &) {});
}

} // namespace diag
