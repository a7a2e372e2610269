/*
 * Turns a closed port into a toast and a false result, and passes text lookups on to the shared
 * notices.
 */
#include "panel.h"

#include "controllerchannel.h"
#include "usernotices.h"

bool Panel::connectedOrSay()
{
    if (channel.isOpen())
        return true;
    notices.toast(QStringLiteral("info"), QStringLiteral("connect_first"));
    return false;
}

QString Panel::tr_(const QString &key) const
{
    return notices.text(key);
}
