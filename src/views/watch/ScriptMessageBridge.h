#pragma once

#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QString>

// The one object a page reaches through the web channel. Any script of the
// page can call post(), so only the view's own message names get through;
// their bodies are checked by the view that receives them.
class ScriptMessageBridge : public QObject
{
    Q_OBJECT

public:
    ScriptMessageBridge(const QStringList& names, QObject* parent = nullptr);

    const QStringList& names() const { return m_names; }

public slots:
    void post(const QString& name, const QJsonValue& body);

signals:
    void messageReceived(const QString& name, const QJsonValue& body);

private:
    QStringList m_names;
    QSet<QString> m_allowed;
};
