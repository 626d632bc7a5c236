#include "views/watch/ScriptMessageBridge.h"

ScriptMessageBridge::ScriptMessageBridge(const QStringList& names, QObject* parent)
    : QObject(parent), m_names(names), m_allowed(names.cbegin(), names.cend())
{
}

void ScriptMessageBridge::post(const QString& name, const QJsonValue& body)
{
    if (!m_allowed.contains(name)) {
        return;
    }
    emit messageReceived(name, body);
}
