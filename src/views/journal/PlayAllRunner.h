#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class WordSpeaker;

// Plays a fixed list of words one after another on a worker thread, with a
// half-second pause between words, until the list ends or stop() is called.
// A stopped run finishes the word it is on, skips the pause and starts no
// other word. Starting a new run ends the previous one.
class PlayAllRunner : public QObject
{
    Q_OBJECT

public:
    explicit PlayAllRunner(QObject* parent = nullptr);
    ~PlayAllRunner() override;

    static constexpr int pauseMs = 500;

    bool isRunning() const { return m_running; }
    int currentIndex() const { return m_currentIndex; }

    void start(const QStringList& words, std::shared_ptr<WordSpeaker> speaker);
    void stop();

signals:
    void currentIndexChanged(int index);
    void runningChanged(bool running);

private:
    struct Run;
    void finish(const std::shared_ptr<Run>& run);

    std::shared_ptr<Run> m_run;
    QStringList m_words;
    bool m_running = false;
    int m_currentIndex = 0;
};
