/*
 * Readable names of tab ids for logs, such as "word(Apple)".
 */
#include "shell/TabID.h"

QString TabID::debugName() const
{
    switch (m_kind) {
    case Kind::main:
        return QStringLiteral("main");
    case Kind::word:
        return QStringLiteral("word(%1)").arg(m_word);
    case Kind::journal:
        return QStringLiteral("journal");
    case Kind::watch:
        return QStringLiteral("watch");
    case Kind::preferences:
        return QStringLiteral("preferences");
    }
    // Reached only for a value outside the enum.
    return QString();
}
