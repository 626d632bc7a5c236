#pragma once

#include <QObject>
#include <QPointer>

// Whether a completion may still run for its caller: a caller that named a
// context object hears nothing once that object is gone; one that named none
// always hears. Read it on the context's thread.
class ContextGuard
{
public:
    explicit ContextGuard(QObject* context) : m_hadContext(context != nullptr), m_context(context) {}

    bool alive() const { return !m_hadContext || !m_context.isNull(); }
    // The context, or null (gone, or none named).
    QObject* context() const { return m_context.data(); }

private:
    bool m_hadContext;
    QPointer<QObject> m_context;
};
