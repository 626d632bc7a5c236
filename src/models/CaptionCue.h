#pragma once

#include <QString>
#include <QUuid>

// One caption line of a video: when it starts, how long it lasts (seconds)
// and its text.
struct CaptionCue
{
    QUuid id;
    double start = 0;
    double duration = 0;
    QString text;
};
