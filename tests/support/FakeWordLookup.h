#pragma once

#include "services/dictionary/WordLookup.h"

#include <QList>

#include <functional>

// A dictionary for a test: with an answer set, each lookup completes at once
// with what it gives; without one, each lookup waits in calls for the test to
// complete it.
class FakeWordLookup : public WordLookup
{
public:
    using Answer = std::function<Decoded<DictionaryResult>(const QString& word)>;

    struct Call
    {
        QString word;
        bool recordRecentLookup = false;
        Completion completion;
    };

    FakeWordLookup() = default;
    explicit FakeWordLookup(Answer answerer) : answer(std::move(answerer)) {}

    void lookup(const QString& word, bool recordRecentLookup, Completion completion) override
    {
        if (answer) {
            completion(answer(word));
            return;
        }
        calls.append({word, recordRecentLookup, std::move(completion)});
    }

    Answer answer;
    QList<Call> calls;
};
