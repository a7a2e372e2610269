/*
 * Turns the held jog keys into a step per axis, laid over the step the mouse gives.
 */
#include "jogkeys.h"

namespace jogkeys {

bool isJogKey(const QString &key)
{
    static const QStringList keys{QStringLiteral("W"), QStringLiteral("S"), QStringLiteral("A"),
                                  QStringLiteral("D"), QStringLiteral("Q"), QStringLiteral("E")};
    return keys.contains(key);
}

QString oppositeKey(const QString &key)
{
    static const QStringList pairs{QStringLiteral("W"), QStringLiteral("S"), QStringLiteral("A"),
                                   QStringLiteral("D"), QStringLiteral("Q"), QStringLiteral("E")};
    const int i = pairs.indexOf(key);
    if (i < 0)
        return QString();
    // Partners sit at an even index and the odd one after it, so flipping the lowest bit finds the
    // other: A at 2 gives D at 3, and back.
    return pairs[i ^ 1];
}

JogStep mapKeys(const QStringList &held, int step, const JogStep &mouse)
{
    const bool w = held.contains(QStringLiteral("W"));
    const bool s = held.contains(QStringLiteral("S"));
    const bool a = held.contains(QStringLiteral("A"));
    const bool d = held.contains(QStringLiteral("D"));
    JogStep jog = mouse;
    if (w || s || a || d)
        jog.x = jog.y = 0;
    // Only one of x and y moves: W with D gives x = step and y = 0. W wins over S, and A over D.
    if (w || s) {
        if (!a && !d)
            jog.y = w ? step : -step;
        else
            jog.x = a ? -step : step;
    } else if (a) {
        jog.x = -step;
    } else if (d) {
        jog.x = step;
    }
    // Without Q or E the mouse's z stays.
    if (held.contains(QStringLiteral("Q")))
        jog.z = step;
    else if (held.contains(QStringLiteral("E")))
        jog.z = -step;
    return jog;
}

} // namespace jogkeys
