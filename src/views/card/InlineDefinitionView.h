#pragma once

#include "models/AIWordInsight.h"
#include "models/DictionaryResult.h"
#include "views/card/DefinitionBuildingBlocks.h"

#include <QWidget>

#include <functional>
#include <optional>

class AIConfigStore;
class AddedDefinitions;
class CardAIInsight;
class DefinitionHeader;
class PronunciationPlayer;
class SpeakerFactory;
class QScrollArea;
class ReaderNotice;
class QVBoxLayout;

// A word's definitions inside another window (word tabs, the video tab's
// word panel): header, the main result with add buttons, the AI section when
// AI is set up, and the word's Wiktionary and free dictionary definitions.
// It fetches nothing: its host runs the lookups and passes their states in.
class InlineDefinitionView : public QWidget
{
    Q_OBJECT

public:
    struct Content
    {
        QString word;
        std::optional<DictionaryResult> result;
        bool isLoading = false;
        std::optional<QString> errorMessage;
        std::optional<DictionaryResult> wiktionaryResult;
        std::optional<DictionaryResult> freeDictApiResult;
        std::optional<AIWordInsight> aiInsight;
        bool aiLoading = false;
        std::optional<QString> aiError;
    };

    struct Callbacks
    {
        AddToJournalCallback onAddToJournal;
        AddToJournalCallback onAddToJournalWithSource; // optional: extra rows get no button without it
        AddToJournalCallback onAddAIToJournal;         // optional
        std::function<void()> onRetryAI;               // optional

        // The add buttons over a host's one journal save: the main result
        // under the system dictionary's tag, an extra section under its own
        // source, an insight under the AI's.
        static Callbacks savingThrough(const AddToJournalCallback& save);
    };

    struct Options
    {
        // When set, the view is as tall as its content up to this height and
        // reports its height (contentHeightChanged); otherwise it fills its host.
        std::optional<int> maxScrollHeight;
        bool transparentBackground = false;
    };

    // The AI section shows while the AI settings (the app's store) are usable.
    // Its player comes from the speaker factory, which outlives the view.
    InlineDefinitionView(AIConfigStore& aiConfig, const SpeakerFactory& speakers, Callbacks callbacks,
                         Options options, QWidget* parent = nullptr);
    ~InlineDefinitionView() override;

    // New inputs; what was added and the player stay with the view.
    void setContent(const Content& content);
    const Content& content() const { return m_content; }

    PronunciationPlayer& audioPlayer() const { return *m_player; }
    AddedDefinitions& addedDefinitions() const { return *m_added; }
    // The reported height (content capped at maxScrollHeight); 0 without a cap.
    int reportedHeight() const { return m_reportedHeight; }

    QSize sizeHint() const override;

signals:
    void contentHeightChanged(int height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildBody();
    QWidget* makeLoadingBody();
    QWidget* makeErrorBody(const QString& message);
    QWidget* makeResultBody(const DictionaryResult& result);
    QWidget* makeExtraSection(const DictionaryResult& result, const QString& label, const QString& key);
    void updateHeight();
    // A save that landed, was there already or failed, told wherever the keyboard is.
    void tellAdd(const JournalAddNews& news);

    AIConfigStore& m_aiConfig;
    Callbacks m_callbacks;
    Options m_options;
    Content m_content;
    PronunciationPlayer* m_player = nullptr;
    AddedDefinitions* m_added = nullptr;
    CardAIInsight* m_ai = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_inner = nullptr;
    DefinitionHeader* m_header = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_body = nullptr;
    int m_reportedHeight = 0;
    ReaderNotice* m_notice = nullptr;
};
