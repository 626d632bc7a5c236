#pragma once

#include "models/AIWordInsight.h"
#include "models/DictionaryResult.h"
#include "views/card/DefinitionBuildingBlocks.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class AIConfigStore;
class AddedDefinitions;
class AIInsightRoad;
class CardAIInsight;
class DefinitionHeader;
class PronunciationPlayer;
class SpeakerFactory;
class WindowCompositing;
class ReaderNotice;
class QScrollArea;
class QVBoxLayout;

// The floating definition card: the word with its pronunciation, every
// meaning and definition of one result with an add button on each, the
// source, and (when AI is set up) the AI insight section. A card given no
// insight road has no AI section.
//
// The card paints its own rounded background, border and soft shadow inside a
// clear margin, so its window must be frameless and translucent and as large
// as sizeHint(). Without a compositing manager the margin is left out (an X
// server would fill it with black). The title area moves the window when dragged.
class DefinitionPopupView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int cardWidth = 420;
    static constexpr int shadowMargin = 32;
    static constexpr int maxDefinitionsHeight = 280;
    static constexpr int bodyLeadingOffset = 28;

    // The AI settings (the app's store) outlive the card, as do the road, the
    // speaker factory its player comes from and the compositing its shadow
    // depends on. The add buttons save through the host's one journal save
    // (AddButtonCallbacks); without it they save nothing.
    DefinitionPopupView(AIConfigStore& aiConfig, const SpeakerFactory& speakers,
                        const WindowCompositing& compositing, const QString& word,
                        const std::optional<DictionaryResult>& result, bool isLoading,
                        const AddToJournalCallback& save, std::function<void()> onDismiss,
                        std::function<void()> onAIInsightLoaded, AIInsightRoad* aiInsights = nullptr,
                        QWidget* parent = nullptr);
    ~DefinitionPopupView() override;

    // New inputs from the host (the lookup finished, another word): what was
    // added and the player stay, as they belong to the card, not to the inputs.
    void setContent(const QString& word, const std::optional<DictionaryResult>& result, bool isLoading);

    QString word() const { return m_word; }
    const std::optional<DictionaryResult>& result() const { return m_result; }
    bool isLoading() const { return m_isLoading; }
    PronunciationPlayer& audioPlayer() const { return *m_player; }
    AddedDefinitions& addedDefinitions() const { return *m_added; }
    // The measured height of the definitions, at most maxDefinitionsHeight.
    int definitionsHeight() const { return m_definitionsHeight; }
    int margin() const { return m_margin; }
    // The tallest the card may be (its window's limit on a short screen,
    // never above the full card height): past it the definitions scroll.
    void setMaximumCardHeight(int height);

    // The AI insight of the card's word: from the word's insight cache file
    // when it has one, else asked of the configured provider and then cached.
    // Runs when the card is shown, when its word or result changes, when AI
    // becomes configured, and on Retry; a run for an earlier word is dropped.
    void fetchAIInsightIfNeeded();
    const std::optional<AIWordInsight>& aiInsight() const;
    bool aiLoading() const;
    const std::optional<QString>& aiError() const;

    // Tells a screen reader the word and its first definition, wherever the
    // keyboard is (a notification): for a result card that comes up while
    // the user reads on in another application. A loading card says nothing.
    void tellReader();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A save that landed, was there already or failed, told wherever the keyboard is.
    void tellAdd(const JournalAddNews& news);
    void rebuildBody();
    QWidget* makeLoadingBody();
    QWidget* makeResultBody(const DictionaryResult& result);
    void addDefinition(const QString& key, const QString& definition, const QString& partOfSpeech,
                       const QString& example);
    void addScrollFade(QScrollArea* scroll);
    void fitDefinitionsArea();

    QString m_word;
    std::optional<DictionaryResult> m_result;
    bool m_isLoading = false;
    AddToJournalCallback m_onAddToJournal;
    std::function<void()> m_onDismiss;

    int m_margin = shadowMargin;
    int m_definitionsHeight = maxDefinitionsHeight;
    int m_maxCardHeight = 0; // set in the constructor
    PronunciationPlayer* m_player = nullptr;
    AddedDefinitions* m_added = nullptr;
    DefinitionHeader* m_header = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QScrollArea* m_definitionsArea = nullptr;
    bool m_hasScrollFade = false;
    QWidget* m_body = nullptr;
    CardAIInsight* m_ai = nullptr;
    ReaderNotice* m_notice = nullptr;
};
