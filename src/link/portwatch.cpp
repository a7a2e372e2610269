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
    // The same board: under its old name if it has it again, else under any other. A
    // board with another serial number at the old name is another board; one the system
    // lists without a number there cannot be told apart and is taken for ours.
    std::optional<PortEntry> elsewhere;
    for (const PortEntry &entry : present) {
        if (entry.name == m_lost->name
            && (entry.serialNumber == serial || entry.serialNumber.isEmpty()))
            return entry;
        if (entry.serialNumber == serial && !elsewhere)
            elsewhere = entry;
    }
    return elsewhere;
}
