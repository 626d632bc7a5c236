#include "FakeSimulatedCopy.h"

ClipboardSnapshot FakeSimulatedCopy::saveClipboard()
{
    if (whileSaving) {
        whileSaving();
    }
    return clipboard;
}

void FakeSimulatedCopy::clearClipboard()
{
    clipboard = {};
    ++m_changes;
}

std::optional<QString> FakeSimulatedCopy::clipboardText()
{
    if (m_readsLeft > 0) {
        --m_readsLeft;
        return std::nullopt;
    }
    for (const auto& item : std::as_const(clipboard.items)) {
        if (item.target == "UTF8_STRING") {
            return QString::fromUtf8(item.data);
        }
    }
    return std::nullopt;
}

ClipboardMark FakeSimulatedCopy::clipboardMark()
{
    return {clipboard.hadOwner ? 1ul : 0ul, 0, m_changes};
}

ClipboardTakers FakeSimulatedCopy::takersBetween(const ClipboardMark& from, const ClipboardMark& to,
                                                 const FrontmostApplication&)
{
    if (to.takes == from.takes) {
        return ClipboardTakers::nobody;
    }
    return to.takes == from.takes + 1 && to.takes == m_chordCopy ? ClipboardTakers::theTargetAlone
                                                                 : ClipboardTakers::someoneElse;
}

ClipboardRestore FakeSimulatedCopy::restoreClipboard(const ClipboardSnapshot& snapshot, const ClipboardMark& over)
{
    if (clipboardMark() != over) {
        return ClipboardRestore::newerCopyKept;
    }
    ++restores;
    ++m_changes;
    clipboard = snapshot;
    if (clipboard.items.isEmpty()) {
        clipboard.hadOwner = false;
    }
    return ClipboardRestore::restored;
}

bool FakeSimulatedCopy::sendCopyCommand(const FrontmostApplication& target)
{
    sentTo.append(target.windowClass);
    m_readsLeft = readsBeforeTextAppears;
    m_chordCopy = 0;
    if (textToCopy) {
        setClipboardText(*textToCopy);
        m_chordCopy = m_changes;
    }
    if (whileChordHeld) {
        whileChordHeld();
    }
    return true;
}

void FakeSimulatedCopy::setClipboardText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    setClipboardItems({{"UTF8_STRING", "UTF8_STRING", 8, utf8, static_cast<unsigned long>(utf8.size())}});
}

void FakeSimulatedCopy::setClipboardItems(const QList<ClipboardSnapshot::Item>& items)
{
    clipboard.hadOwner = true;
    clipboard.items = items;
    ++m_changes;
}

void FakeSimulatedCopy::replaceClipboardTextInPlace(const QString& text)
{
    const quint64 changes = m_changes;
    setClipboardText(text);
    m_changes = changes;
}
