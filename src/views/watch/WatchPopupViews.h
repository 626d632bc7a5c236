#pragma once

#include "shell/ShellHooks.h"
#include "views/card/InlineDefinitionView.h"

#include <QObject>
#include <QString>

#include <optional>

class AIConfigStore;
class Lemmatizer;
class SpeakerFactory;
class QWidget;
class WatchAutoPopupsStore;
class WatchAutoWordCard;
class WatchDefinitionPanel;
class WatchPopupController;

// The popup's widgets over the video: the automatic word card and the
// definition panel, children of the video area beside the page. They draw the
// controller's state where its placement puts them and report the user's
// clicks and drags back to it; a drag of the card that ends is stored as the
// card's resting place. The panel is built when the state shows one and
// dropped when it goes.
class WatchPopupViews : public QObject
{
    Q_OBJECT

public:
    // The controller, the stores and the area outlive the views (the tab owns
    // them all); the lemmatiser and the speaker factory are the app's.
    WatchPopupViews(WatchPopupController& popup, WatchAutoPopupsStore& autoPopups, AIConfigStore& aiConfig,
                    Lemmatizer& displayLemmatizer, const SpeakerFactory& speakers,
                    const MainWindowCallbacks& host, QWidget* area, QObject* parent = nullptr);

    WatchAutoWordCard* autoCard() const { return m_card; }
    WatchDefinitionPanel* definitionPanel() const { return m_panel; }

    // Draws what the controller's changes touched (WatchPopupController::Change).
    void redraw(int changes);
    // Places the card and the panel for the area's size.
    void layout();
    // The window's full screen changed: the panel's look follows the mode, so
    // the next one is built anew.
    void dropPanel();

private:
    void ensurePanel();
    InlineDefinitionView::Callbacks panelCallbacks() const;
    void updateContent();

    WatchPopupController& m_popup;
    WatchAutoPopupsStore& m_autoPopups;
    AIConfigStore& m_aiConfig;
    const SpeakerFactory& m_speakers;
    MainWindowCallbacks m_host;
    QWidget* m_area = nullptr;
    WatchAutoWordCard* m_card = nullptr;
    WatchDefinitionPanel* m_panel = nullptr;
    // The word of the card on screen, so a card for another word comes in as a new card.
    std::optional<QString> m_cardWord;
    // The card is hidden under its expanded panel, which found no place beside it.
    bool m_cardCovered = false;
};
