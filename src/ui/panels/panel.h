#pragma once

#include <QObject>
#include <QString>

class ControllerChannel;
class Notices;

// What every panel of the window is given: the line to the controller and the way to
// speak to the user. The window owns both and keeps them until every panel is gone.
class Panel : public QObject
{
public:
    Panel(ControllerChannel &channel, Notices &notices)
        : channel(channel)
        , notices(notices)
    {
    }

protected:
    // Whether a port is open; when none is, the user is told to connect first.
    bool connectedOrSay();
    // The text of `key` in the language shown (GUI thread).
    QString tr_(const QString &key) const;

    ControllerChannel &channel;
    Notices &notices;
};
