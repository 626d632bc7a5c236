#pragma once

#include <QObject>

// The application object: creates the shared services the views are handed
// and owns the process's life from start to quit.
class QuillomarchApp : public QObject
{
    Q_OBJECT

public:
    explicit QuillomarchApp(QObject* parent = nullptr);

    // Runs the event loop until the app quits; returns the exit code.
    int run();
};
