/*
 * Builds the WordHighlightData when data() is first called, then keeps and reuses that instance.
 */
#include "services/watch/WordLevelsOnFirstUse.h"

WordLevelsOnFirstUse::WordLevelsOnFirstUse(Read read) : m_read(std::move(read)) {}

WordHighlightData& WordLevelsOnFirstUse::data() const
{
    if (!m_data)
        m_data = m_read();
    return *m_data;
}

int WordLevelsOnFirstUse::difficultyOrdinal(const QString& cleanToken) const
{
    return data().difficultyOrdinal(cleanToken);
}
