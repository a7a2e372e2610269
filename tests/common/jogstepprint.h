#pragma once

// A jog step in a test's table and in its failure messages: "(x, y, z)".
#include "jogkeys.h"

#include <QMetaType>
#include <QTest>

Q_DECLARE_METATYPE(jogkeys::JogStep)

namespace QTest {
template <>
inline char *toString(const jogkeys::JogStep &j)
{
    return qstrdup(QByteArray("(" + QByteArray::number(j.x) + ", " + QByteArray::number(j.y)
                              + ", " + QByteArray::number(j.z) + ")")
                       .constData());
}
} // namespace QTest
