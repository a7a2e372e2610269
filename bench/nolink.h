#pragma once

// A link with no device behind it, for measuring the window alone: nothing is written.
#include "controllerlink.h"

class NoLink : public ControllerLink
{
public:
    bool open(const QString &, PortOpenError *) override { return false; }
    void close() override {}
    bool isOpen() const override { return false; }
    bool writeFrame(const QByteArray &, QString *) override { return false; }
    void waitForWritten() override {}
    void discardInput() override {}
    QByteArray readUntilQuiet(int) override { return QByteArray(); }
    void shutDown() override {}
};
