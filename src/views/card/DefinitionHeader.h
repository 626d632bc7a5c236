#pragma once

#include "models/DictionaryResult.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The headword line of a definition view: the word, then the "phrase" badge
// or the pronunciation in brackets, the speaker button and, on the card, the
// close button. On the card the title can be dragged to move the window.
class DefinitionHeader : public QWidget
{
    Q_OBJECT

public:
    enum class Style { card, inlineView };

    explicit DefinitionHeader(Style style, QWidget* parent = nullptr);

    void setContent(const QString& word, const std::optional<DictionaryResult>& result);
    void setPlaying(bool playing);
    // A word whose lookup failed has nothing to pronounce.
    void setPronounceVisible(bool visible);

signals:
    void pronounceClicked();
    void closeClicked();

private:
    Style m_style;
    QHBoxLayout* m_title = nullptr;
    QLabel* m_word = nullptr;
    QWidget* m_accessory = nullptr;
    QToolButton* m_speaker = nullptr;
};
