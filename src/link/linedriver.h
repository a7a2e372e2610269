#pragma once

#include <QSerialPort>

#include <optional>
#include <utility>

// The system's handle of an open port: a file descriptor on POSIX systems, a HANDLE on
// Windows (QSerialPort keeps the name of the type to itself).
using PortHandle = decltype(std::declval<const QSerialPort &>().handle());

// What QtSerialPort cannot tell about the line, asked of the driver where the system has
// a way. Where it has none (or the link is built portable), there is no answer and the
// link times the line from its rate instead. Callable from any thread: only the driver
// is asked.
namespace linedriver {

// How many bytes the driver still holds for the line, below QSerialPort's own buffer.
std::optional<int> queuedBytes(PortHandle handle);

} // namespace linedriver
