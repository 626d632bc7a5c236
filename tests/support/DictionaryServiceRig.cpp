/*
 * Builds a DictionaryService on the rig's fakes and points both online services at the loopback
 * server through the shared settings. start() stops any earlier service and builds a new one over
 * the same cache folder, then waits for the start-up load. lookup() runs the event loop until the
 * completion fires, then lets the follow-up task and the cache writes finish, so the test sees a
 * settled state. Static helpers give the canned entry text and the service replies that tests feed
 * to the fakes.
 */
#include "DictionaryServiceRig.h"

#include "TestHttp.h"

#include "utilities/Settings.h"

#include <QDir>
#include <QtTest>

DictionaryServiceRig::DictionaryServiceRig()
{
    Settings::shared().setValue(SettingsKeys::freeDictionaryBaseURL, server.baseUrl().toString());
    Settings::shared().setValue(SettingsKeys::wiktionaryBaseURL, server.baseUrl().toString());
    // This removes any recentLookupsRemoved value in the shared settings before a service is
    // built.
    Settings::shared().remove(SettingsKeys::recentLookupsRemoved);
}

DictionaryServiceRig::~DictionaryServiceRig()
{
    stop();
}

DictionaryService& DictionaryServiceRig::start()
{
    // A restart ends the old service first, so the new one reads only what the old one left in the
    // cache folder.
    stop();
    DictionaryService::Dependencies d;
    d.systemDictionary = system;
    d.lemmatizer = lemmatizer;
    d.cacheDir = m_cacheDir.path();
    d.localDictionaryPath = m_localDictionaryPath;
    d.requestTimeoutMs = m_requestTimeoutMs;
    d.offlineBanner = &offlineBanner;
    m_service = std::make_unique<DictionaryService>(d, testHttp());
    m_service->waitForStartupLoad();
    // The restored recent lookups arrive in a main-thread task of their own.
    QCoreApplication::processEvents();
    return *m_service;
}

void DictionaryServiceRig::stop()
{
    if (m_service) {
        m_service.reset();
        // Events already posted are run here, so none from the destroyed service reach a later
        // step.
        QCoreApplication::processEvents();
    }
}

QString DictionaryServiceRig::entryText(const QString& term)
{
    // For "cat" this gives "cat |  | noun a thing named cat.".
    return term + QStringLiteral(" |  | noun a thing named ") + term + QLatin1Char('.');
}

void DictionaryServiceRig::addSystemEntries(const QStringList& terms)
{
    for (const QString& term : terms) {
        system->setEntry(term, entryText(term));
    }
}

QByteArray DictionaryServiceRig::freeDictionaryReply(const QString& word)
{
    // The reply has the free dictionary service's array-of-entries shape, with the word filled in
    // and one fixed definition, "from the service".
    return QStringLiteral(R"([{"word":"%1","meanings":[{"partOfSpeech":"noun","definitions":[{"definition":"from the service"}]}],"sourceUrls":["https://en.wiktionary.org/wiki/x"]}])")
        .arg(word)
        .toUtf8();
}

QByteArray DictionaryServiceRig::wiktionaryReply(const QString& definitionHtml)
{
    return QStringLiteral(R"({"en":[{"partOfSpeech":"Noun","language":"English","definitions":[{"definition":"%1"}]}]})")
        .arg(definitionHtml)
        .toUtf8();
}

Decoded<DictionaryResult> DictionaryServiceRig::lookup(const QString& word, bool record)
{
    std::optional<Decoded<DictionaryResult>> outcome;
    m_service->lookup(word, record, [&outcome](Decoded<DictionaryResult> r) { outcome = std::move(r); });
    // After 10 s this returns a failure result, rather than reading an outcome that never arrived.
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 10000)) {
        return Decoded<DictionaryResult>::failure(QStringLiteral("lookup never completed"));
    }
    // Let the recent-lookups task that follows a completion run too, and the
    // cache files be written.
    QCoreApplication::processEvents();
    m_service->waitForPendingCacheWork();
    return *outcome;
}

QStringList DictionaryServiceRig::cacheFiles() const
{
    // Only files are listed, sorted by name.
    return QDir(m_cacheDir.path()).entryList(QDir::Files, QDir::Name);
}
