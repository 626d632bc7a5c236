#pragma once

#include <QObject>
#include <QPointer>

// Whether a completion may still run for its caller, in two kinds that differ
// for a caller that named no context object. Read them on the context's thread.

// A caller that named a context hears nothing once that object is gone; one
// that named none always hears.
class OptionalContextGuard
{
public:
    explicit OptionalContextGuard(QObject* context) : m_hadContext(context != nullptr), m_context(context) {}

    bool alive() const { return !m_hadContext || !m_context.isNull(); }
    // The context, or null (gone, or none named).
    QObject* context() const { return m_context.data(); }

private:
    bool m_hadContext;
    QPointer<QObject> m_context;
};

// The caller hears only while the context it named is there: once it is gone,
// and from the start when none was named, the completion is silenced.
class RequiredContextGuard
{
public:
    explicit RequiredContextGuard(QObject* context) : m_context(context) {}

    bool alive() const { return !m_context.isNull(); }
    // The context, or null once it is gone.
    QObject* context() const { return m_context.data(); }

private:
    QPointer<QObject> m_context;
};
