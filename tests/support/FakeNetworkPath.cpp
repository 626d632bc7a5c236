#include "FakeNetworkPath.h"

void FakeNetworkPath::start()
{
    m_started = true;
    emit statusChanged(true);
}

void FakeNetworkPath::setSatisfied(bool satisfied)
{
    emit statusChanged(satisfied);
}
