#pragma once

#include <QString>

// The one table of where a journal entry or a result came from: the value
// stored (in the journal's source column, or as a result's first source URL)
// and the name the user reads. Stored values never change, so older journals
// and cache files keep reading the same.
namespace SourceTags {
// A definition taken from the main lookup result, whatever produced it.
QString systemDictionary();
QString ai();
QString wiktionary();
QString freeDictionaryAPI();

// What a system-dictionary result carries as its first source URL.
QString systemDictionaryMarker();

// The label shown for a stored tag or marker; anything else is shown as stored.
QString displayName(const QString& stored);
} // namespace SourceTags
