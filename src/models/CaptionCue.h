#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

// One caption line of a video: when it starts and how long it shows, in
// seconds. Every cue made gets a new id.
struct CaptionCue
{
    QUuid id = QUuid::createUuid();
    double start = 0;
    double duration = 0;
    QString text;
};

Q_DECLARE_METATYPE(CaptionCue)
