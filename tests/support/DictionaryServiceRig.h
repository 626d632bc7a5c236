#pragma once

#include "FakeLemmatizer.h"
#include "FakeSystemDictionary.h"
#include "LoopbackHttpServer.h"

#include "services/network/OfflineBannerCoordinator.h"
#include "services/dictionary/DictionaryService.h"

#include <QTemporaryDir>

#include <memory>

// A DictionaryService on fakes of the system dictionary and the lemmatiser,
// a temporary cache folder, the loopback server as both online services, and
// a chosen "dictionary.json" (none by default).
class DictionaryServiceRig
{
public:
    DictionaryServiceRig();
    ~DictionaryServiceRig();

    // Creates (or re-creates, as after a restart) the service over the same
    // folders, and waits for its start-up load.
    DictionaryService& start();
    DictionaryService& service() { return *m_service; }
    void stop();

    void setLocalDictionaryPath(const QString& path) { m_localDictionaryPath = path; }
    void setRequestTimeoutMs(int ms) { m_requestTimeoutMs = ms; }

    // A plain-text entry "<term> |  | noun a thing named <term>." for each term.
    void addSystemEntries(const QStringList& terms);

    // The lookup's outcome, after the completion ran (on the main thread).
    Decoded<DictionaryResult> lookup(const QString& word, bool record = true);
    // Cache files present, by name.
    QStringList cacheFiles() const;
    QString cacheDir() const { return m_cacheDir.path(); }

    std::shared_ptr<FakeSystemDictionary> system = std::make_shared<FakeSystemDictionary>();
    std::shared_ptr<FakeLemmatizer> lemmatizer = std::make_shared<FakeLemmatizer>();
    LoopbackHttpServer server;
    // What connectivity failures raise, as the app's is.
    OfflineBannerCoordinator offlineBanner;

    static QString entryText(const QString& term);
    static QByteArray freeDictionaryReply(const QString& word);
    static QByteArray wiktionaryReply(const QString& definitionHtml);

private:
    QTemporaryDir m_cacheDir;
    QString m_localDictionaryPath;
    int m_requestTimeoutMs = 2000;
    std::unique_ptr<DictionaryService> m_service;
};
