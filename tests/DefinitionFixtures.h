#pragma once

#include "TestEnvironment.h"

#include "models/DictionaryResult.h"

#include <QFile>
#include <QUrl>

// The results the definition view tests show: "run" from the system
// dictionary, "ice cream" from the shipped list, "hello" from the free
// dictionary service with an audio address on the given server.
namespace DefinitionFixtures {
inline QByteArray read(const QString& name)
{
    QFile file(TestEnvironment::dataDir() + QStringLiteral("/definitions/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

inline DictionaryResult run()
{
    return DictionaryResult::fromJson(read(QStringLiteral("run.json"))).value();
}

inline DictionaryResult iceCream()
{
    return DictionaryResult::fromJson(read(QStringLiteral("ice_cream.json"))).value();
}

inline DictionaryResult hello(const QUrl& audioBase = QUrl(QStringLiteral("https://api.dictionaryapi.dev")))
{
    QByteArray text = read(QStringLiteral("hello_free_dictionary.json"));
    text.replace("AUDIO_BASE", audioBase.toEncoded());
    return DictionaryResult::arrayFromJson(text).value().front();
}
} // namespace DefinitionFixtures
