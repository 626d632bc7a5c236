/*
 * Turns the system dictionary's plain-text entry into a DictionaryResult by peeling off structure
 * layer by layer. parseSystemDictionaryText splits on '|' into headword, pronunciation and body,
 * cuts the body at the first section marker and drops bracketed notes. It then splits the body at
 * part-of-speech words that open a sentence. Each part goes to splitDefinitions, which breaks it
 * at numbered senses. parseParts splits each sense at "•", and extractExample divides each piece
 * into a definition and an example at ": ". Minimum lengths are counted in grapheme clusters, so
 * combining marks and emoji count as one character each.
 */
#include "services/dictionary/SystemDictionaryParser.h"

#include "services/dictionary/DictionaryService.h"
#include "utilities/Log.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {
constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

// Table order matters where the list is joined into a regex alternation: the part-of-speech split
// uses it unchanged, and cleanHeadword uses a longest-first copy.
const QStringList& partsOfSpeech()
{
    static const QStringList words = {
        QStringLiteral("noun"),         QStringLiteral("verb"),           QStringLiteral("adjective"),
        QStringLiteral("adverb"),       QStringLiteral("pronoun"),        QStringLiteral("preposition"),
        QStringLiteral("conjunction"),  QStringLiteral("interjection"),   QStringLiteral("exclamation"),
        QStringLiteral("determiner"),   QStringLiteral("article"),        QStringLiteral("abbreviation"),
        QStringLiteral("prefix"),       QStringLiteral("suffix"),         QStringLiteral("combining form"),
        QStringLiteral("modal verb"),   QStringLiteral("auxiliary verb"), QStringLiteral("linking verb"),
        QStringLiteral("phrasal verb"),
    };
    return words;
}

// Longest first, ties in table order, so "phrasal verb" goes before "verb".
QStringList partsOfSpeechByLength()
{
    QStringList sorted = partsOfSpeech();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return sorted;
}

// Each marker is searched case-sensitively, so "Origin" inside a sense does not cut the body.
const QStringList& cutMarkers()
{
    static const QStringList markers = {
        QStringLiteral("PHRASES"), QStringLiteral("PHRASAL VERBS"), QStringLiteral("DERIVATIVES"),
        QStringLiteral("ORIGIN"),  QStringLiteral("USAGE"),         QStringLiteral("NOTE"),
    };
    return markers;
}

const QString quoteCharacters = QStringLiteral("\"'\u201C\u201D\u2018\u2019");

// Strips any of the given characters from both ends, each end independently, so mismatched quote
// pairs are removed too.
QString trimmingCharacters(const QString& text, const QString& characters)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && characters.contains(text.at(start))) {
        ++start;
    }
    while (end > start && characters.contains(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

Definition makeDefinition(const std::pair<QString, std::optional<QString>>& parts)
{
    Definition d;
    d.definition = parts.first;
    d.example = parts.second;
    return d;
}

bool isSpaceOrTab(QChar c)
{
    // Tab plus the Unicode space separators, no-break space included; line breaks are not in
    // either set.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

namespace {
// Below U+0300 every code unit is one whole character: no combining marks,
// no surrogates, and CR LF never reaches these counts as a pair that matters.
bool isSimpleText(const QString& text)
{
    // Text with no characters at all passes too, so an empty string counts as 0 without building a
    // boundary finder.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300 && c != u'\r'; });
}
} // namespace

qsizetype SystemDictionaryParser::characterCount(const QString& text)
{
    if (isSimpleText(text)) {
        return text.size();
    }
    // Each boundary after the start ends one cluster, so "e" followed by U+0301 counts as 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

QStringList SystemDictionaryParser::graphemes(const QString& text)
{
    QStringList pieces;
    if (text.isEmpty()) {
        return pieces;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Each slice runs from the previous boundary to the next, so joining the pieces gives back the
    // text.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        pieces.append(text.mid(start, end - start));
        start = end;
    }
    return pieces;
}

QString SystemDictionaryParser::trimmingWhitespace(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start))) {
        ++start;
    }
    while (end > start && isSpaceOrTab(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

QString SystemDictionaryParser::cleanHeadword(const QString& headword)
{
    static const QRegularExpression bracket(QStringLiteral("\\[.*?\\]"), unicode);
    // Anchored at the end, so only a final part-of-speech word preceded by whitespace goes: "run
    // verb" becomes "run", while "verb" alone stays.
    static const QRegularExpression trailingPartOfSpeech(
        QStringLiteral("\\s+(") + partsOfSpeechByLength().join(QLatin1Char('|')) + QStringLiteral(")\\s*$"),
        unicode | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trailingNumber(QStringLiteral("\\s+\\d+$"), unicode);

    // Brackets go first, so a note after the part of speech does not hide it from the end anchor.
    QString result = QString(headword).remove(bracket).trimmed();
    const QRegularExpressionMatch pos = trailingPartOfSpeech.match(result);
    if (pos.hasMatch()) {
        result.remove(pos.capturedStart(), pos.capturedLength());
    }
    // The number is removed after the part of speech: "bank 2 noun" loses "noun", then " 2",
    // leaving "bank".
    const QRegularExpressionMatch number = trailingNumber.match(result);
    if (number.hasMatch()) {
        result.remove(number.capturedStart(), number.capturedLength());
    }
    return result.trimmed();
}

QString SystemDictionaryParser::stripBracketedAnnotations(const QString& text)
{
    // The lazy match removes each bracket pair separately, with the spaces after it, rather than
    // everything from the first "[" to the last "]".
    static const QRegularExpression bracket(QStringLiteral("\\[.*?\\]\\s*"), unicode);
    return QString(text).remove(bracket).trimmed();
}

std::pair<QString, std::optional<QString>> SystemDictionaryParser::extractExample(const QString& text)
{
    // Only the first ": " divides the text; any later colons stay in the example.
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    if (colon < 0) {
        return {text, std::nullopt};
    }
    const QString definition = trimmingWhitespace(text.left(colon));
    QString example = trimmingWhitespace(text.mid(colon + 2));
    // A definition shorter than three characters, or nothing after the colon, means this was no
    // definition-example pair, so the text comes back whole.
    if (characterCount(definition) < 3 || example.isEmpty()) {
        return {text, std::nullopt};
    }
    const QChar first = example.at(0);
    // A quote-led example is taken as is, except that quote characters are trimmed from both ends.
    if (first == QLatin1Char('"') || first == QLatin1Char('\'') || first == QChar(0x201C)) {
        return {definition, trimmingCharacters(example, quoteCharacters)};
    }
    // The first code point is read through UCS-4, so a letter outside the BMP is classified
    // correctly rather than as a surrogate.
    const char32_t firstCodePoint = example.toUcs4().value(0);
    const bool lower = QChar::isLower(firstCodePoint);
    // A capitalised example needs a space and must not be all capitals, so "Note: ABBR" stays
    // whole. "a sweet food: she ate a cake." gives ("a sweet food", "she ate a cake").
    const bool upperSentence = QChar::isUpper(firstCodePoint) && example.contains(QLatin1Char(' ')) &&
                               example != example.toUpper();
    if (!lower && !upperSentence) {
        return {text, std::nullopt};
    }
    // Text after an inline bullet belongs to a following sub-sense, not to this example.
    const qsizetype bullet = example.indexOf(QStringLiteral(" •"));
    if (bullet >= 0) {
        example = trimmingWhitespace(example.left(bullet));
    }
    if (example.endsWith(QLatin1Char('.'))) {
        example.chop(1);
        example = trimmingWhitespace(example);
    }
    return {definition, example};
}

std::vector<Definition> SystemDictionaryParser::parseParts(const QString& sense)
{
    QStringList pieces;
    // Pieces under three characters are dropped, so a stray bullet does not make a definition of
    // its own.
    for (const QString& piece : sense.split(QChar(0x2022))) {
        const QString trimmed = piece.trimmed();
        if (characterCount(trimmed) >= 3) {
            pieces.append(trimmed);
        }
    }
    // A single surviving piece gives no split; the untrimmed sense is parsed whole, bullets
    // included.
    if (pieces.size() < 2) {
        return {makeDefinition(extractExample(sense))};
    }
    std::vector<Definition> definitions;
    for (const QString& piece : pieces) {
        definitions.push_back(makeDefinition(extractExample(piece)));
    }
    return definitions;
}

std::vector<Definition> SystemDictionaryParser::splitDefinitions(const QString& content)
{
    // The number must stand at the start or after whitespace and be followed by whitespace, so
    // "24th" or "a2" never matches.
    static const QRegularExpression numberedSense(QStringLiteral("(?:^|\\s)(\\d+)\\s+"), unicode);

    const QString s = stripBracketedAnnotations(content);
    if (s.isEmpty()) {
        return {};
    }
    // Only numbers that run 1, 2, 3, ... start senses; any other standalone
    // number ("a period of 24 hours") is part of the sense text.
    struct Start
    {
        qsizetype matchStart;
        qsizetype textStart;
    };
    std::vector<Start> starts;
    int expected = 1;
    QRegularExpressionMatchIterator it = numberedSense.globalMatch(s);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        bool isNumber = false;
        const int number = m.captured(1).toInt(&isNumber);
        // In "1 a day 2 a period of 24 hours", 1 and 2 start senses, while 24 is skipped because 3
        // was expected.
        if (isNumber && number == expected) {
            starts.push_back({m.capturedStart(), m.capturedEnd()});
            ++expected;
        }
    }
    std::vector<Definition> definitions;
    // One numbered start alone does not split. With two or more, any text before "1" is left out.
    if (starts.size() >= 2) {
        for (size_t i = 0; i < starts.size(); ++i) {
            // A sense ends where the next match begins, including the whitespace the match
            // consumed before the number.
            const qsizetype end = i + 1 < starts.size() ? starts[i + 1].matchStart : s.size();
            const QString sense = s.mid(starts[i].textStart, end - starts[i].textStart).trimmed();
            if (characterCount(sense) >= 3) {
                for (Definition& d : parseParts(sense)) {
                    definitions.push_back(std::move(d));
                }
            }
        }
    }
    // Also reached when every numbered sense was under three characters; the whole text is then
    // parsed as one sense.
    if (definitions.empty()) {
        return parseParts(s);
    }
    return definitions;
}

std::optional<DictionaryResult> SystemDictionaryParser::parseSystemDictionaryText(const QString& word,
                                                                                   const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }

    std::optional<QString> headword;
    QString pronunciation;
    QString body = trimmed;
    if (trimmed.contains(QLatin1Char('|'))) {
        const QStringList pieces = trimmed.split(QLatin1Char('|'));
        // Text before the first '|' is the headword. If cleaning leaves nothing, the requested
        // word is used later instead.
        const QString cleaned = cleanHeadword(pieces.at(0).trimmed());
        if (!cleaned.isEmpty()) {
            headword = cleaned;
        }
        // With three or more pieces, the second is the pronunciation and the rest, rejoined with
        // '|', is the body. With exactly two, the second piece is the body and there is no
        // pronunciation.
        if (pieces.size() >= 3) {
            pronunciation = trimmingWhitespace(pieces.at(1));
            body = pieces.mid(2).join(QLatin1Char('|')).trimmed();
        } else {
            body = pieces.at(1).trimmed();
        }
    }

    // Each marker cuts at its first occurrence in what is left, so the body ends before the
    // earliest marker found.
    for (const QString& marker : cutMarkers()) {
        const qsizetype at = body.indexOf(marker);
        if (at >= 0) {
            body = body.left(at).trimmed();
        }
    }
    body = stripBracketedAnnotations(body);
    if (body.isEmpty()) {
        return std::nullopt;
    }

    static const QRegularExpression partOfSpeech(
        QStringLiteral("\\b(") + partsOfSpeech().join(QLatin1Char('|')) + QStringLiteral(")\\b"),
        unicode | QRegularExpression::CaseInsensitiveOption);
    struct POSMatch
    {
        QString pos;
        qsizetype contentStart;
        qsizetype matchStart;
    };
    std::vector<POSMatch> matches;
    QRegularExpressionMatchIterator it = partOfSpeech.globalMatch(body);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart();
        // A part-of-speech word counts only at the very start or right after ". ", so "a noun
        // phrase" inside a definition does not split.
        if (start == 0 || (start >= 2 && QStringView(body).mid(start - 2, 2) == QLatin1String(". "))) {
            // Lower-cased, so "Noun" and "noun" name the same part of speech.
            matches.push_back({m.captured(0).toLower(), m.capturedEnd(), start});
        }
    }

    std::vector<Meaning> meanings;
    if (matches.empty()) {
        std::vector<Definition> definitions = splitDefinitions(body);
        if (definitions.empty()) {
            return std::nullopt;
        }
        // Without any part-of-speech heading, all definitions form one meaning under "unknown".
        meanings.push_back(Meaning{QStringLiteral("unknown"), std::move(definitions), std::nullopt, std::nullopt});
    } else {
        for (size_t i = 0; i < matches.size(); ++i) {
            // Each part runs from just after its part-of-speech word to the start of the next
            // accepted one. Text before the first match is left out when the body does not begin
            // with one.
            const qsizetype end = i + 1 < matches.size() ? matches[i + 1].matchStart : body.size();
            const QString content = body.mid(matches[i].contentStart, end - matches[i].contentStart).trimmed();
            if (content.isEmpty()) {
                continue;
            }
            std::vector<Definition> definitions = splitDefinitions(content);
            if (!definitions.empty()) {
                meanings.push_back(Meaning{matches[i].pos, std::move(definitions), std::nullopt, std::nullopt});
            }
        }
    }
    if (meanings.empty()) {
        return std::nullopt;
    }

    DictionaryResult result;
    result.word = headword.value_or(word);
    if (!pronunciation.isEmpty()) {
        // The pronunciation is wrapped in slashes and set both as the top-level phonetic and as
        // the single phonetic entry.
        const QString phonetic = QLatin1Char('/') + pronunciation + QLatin1Char('/');
        result.phonetic = phonetic;
        result.phonetics = std::vector<Phonetic>{Phonetic{phonetic, std::nullopt}};
    }
    result.meanings = std::move(meanings);
    // The marker stands where a page link would be, so the result's origin can be recognised
    // later.
    result.sourceUrls = QStringList{DictionaryService::systemDictionarySourceMarker()};
    Log::line(QStringLiteral("DictionaryService: ✅ System dictionary returned ") +
              QString::number(result.meanings.size()) + QStringLiteral(" meaning(s) for '") + result.word +
              QStringLiteral("' (looked up '") + word + QStringLiteral("')"));
    return result;
}
