#pragma once

#include <QObject>

// Whether a usable network route exists. An implementation reports its current
// state soon after start() and every change afterwards, on the main thread.
class NetworkPath : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~NetworkPath() override = default;

    virtual void start() = 0;

signals:
    void statusChanged(bool satisfied);
};
