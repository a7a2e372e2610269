/*
 * Passes a line to the installed sink, or to standard output when there is none, under one lock
 * that keeps lines from different threads apart.
 */
#include "diag.h"

#include <cstdio>
#include <mutex>

namespace diag {
namespace {

std::mutex &sinkMutex()
{
    static std::mutex m;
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
    std::lock_guard<std::mutex> lock(sinkMutex());
    // The sink runs with the lock held, so it must not call line() or setSink() itself.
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
    std::lock_guard<std::mutex> lock(sinkMutex());
    Sink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}

void silence()
{
    setSink([](const QString &) {});
}

} // namespace diag
