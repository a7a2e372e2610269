#include "portwatch.h"

void PortWatch::watch(const PortEntry &lost, Clock::time_point now, bool seenGone)
{
    m_lost = lost;
    m_lostAt = now;
    m_goneSeen = seenGone;
    m_firstFailure.reset();
}

void PortWatch::stop()
{
    m_lost.reset();
    m_goneSeen = false;
    m_firstFailure.reset();
}

std::optional<PortEntry> PortWatch::seen(const PortEntries &present, Clock::time_point now)
{
    if (!m_lost)
        return std::nullopt;
    const std::optional<PortEntry> back = find(present);
    if (!back) {
        m_goneSeen = true;
        return std::nullopt;
    }
    if (!m_goneSeen && now - m_lostAt < kStillListed)
        return std::nullopt;
    return back;
}

bool PortWatch::givenUp(Clock::time_point now) const
{
    return m_lost && now - m_lostAt >= m_giveUpAfter;
}

bool PortWatch::openFailed(Clock::time_point now)
{
    if (!m_lost)
        return false;
    if (!m_firstFailure)
        m_firstFailure = now;
    if (now - *m_firstFailure < kOpenRetry)
        return true;
    stop();
    return false;
}

std::optional<PortEntry> PortWatch::find(const PortEntries &present) const
{
    const QString &serial = m_lost->serialNumber;
    if (serial.isEmpty()) {
        for (const PortEntry &entry : present) {
            if (entry.name == m_lost->name)
                return entry;
        }
        return std::nullopt;
    }
    // The same board, wherever the system lists it now: under its old name if it has it
    // again, else under any other. A board with another serial number at the old name is
    // another board. One the system lists there without a number cannot be told apart and
    // is taken for ours, unless ours is listed elsewhere by its number.
    std::optional<PortEntry> elsewhere;
    std::optional<PortEntry> unnumbered;
    for (const PortEntry &entry : present) {
        if (entry.serialNumber == serial) {
            if (entry.name == m_lost->name)
                return entry;
            if (!elsewhere)
                elsewhere = entry;
        } else if (entry.name == m_lost->name && entry.serialNumber.isEmpty()) {
            unnumbered = entry;
        }
    }
    return elsewhere ? elsewhere : unnumbered;
}
