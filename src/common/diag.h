#pragma once

#include <QString>

#include <functional>

// Diagnostic lines ("cmd:[...]", "erro:...", handler notes). They carry no level and
// nobody reads them in normal use; they go to standard output unless a sink is installed
// (tests capture them, benchmarks silence them).
namespace diag {

using Sink = std::function<void(const QString &line)>;

// Writes one line. Safe from any thread.
void line(const QString &text);

// Replaces the destination of every line; an empty sink restores standard output.
// Returns the previous sink.
Sink setSink(Sink sink);

// Silences every line (for benchmarks).
void silence();

} // namespace diag
