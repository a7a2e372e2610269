#pragma once

#include <QString>
#include <QStringList>

// Keyboard jog on the coordinate tab: W/S move along Y+/Y-, A/D along X-/X+, Q/E along
// Z+/Z-. W or S together with A or D turns into a move along X alone.
namespace jogkeys {

struct JogStep {
    int x = 0;
    int y = 0;
    int z = 0;
    bool operator==(const JogStep &o) const { return x == o.x && y == o.y && z == o.z; }
};

// Whether `key` (upper case) is one of the six jog keys.
bool isJogKey(const QString &key);
// The key that jogs the other way on the same axis ("W" <-> "S", ...); empty for others.
QString oppositeKey(const QString &key);

// The jog for the keys held, with step `step`, on top of what the mouse holds: an axis
// that no key drives keeps the mouse's step. W, S, A and D drive X and Y together (the
// pad's plane); Q and E drive Z.
JogStep mapKeys(const QStringList &held, int step, const JogStep &mouse);

} // namespace jogkeys
