#pragma once

#include "models/JournalAddResult.h"

#include "views/widgets/BareIconButton.h"

#include <optional>

// The round "+" button that saves one definition or insight. It shows where
// the journal says the save stands: a green check only for a stored entry, a
// grey check for one that was already there, an orange warning (and stays
// clickable) while saving has failed, the "+" again while a save is on its
// way or was given up. A button that holds the keyboard focus when its add is
// done keeps it, saying the outcome, and takes no more clicks; it is
// disabled once the focus moves on.
class AddToJournalButton : public BareIconButton
{
    Q_OBJECT

public:
    enum class Style {
        card,      // grows and takes the full accent under the pointer, tooltips, hand cursor
        inlineView // always the same size, no hover effect, no tooltip until something happened
    };

    AddToJournalButton(Style style, const QString& idleToolTip, QWidget* parent = nullptr);

    // What the button saves, for its spoken name ("definition 2 of run (verb)").
    void setSubject(const QString& subject);
    void setOutcome(std::optional<JournalAddResult> outcome);
    std::optional<JournalAddResult> outcome() const { return m_outcome; }
    bool isHovered() const { return m_hovered; }
    int symbolSize() const;

signals:
    // A click (or key, or a reader's action) that asks to add: none once added.
    void addClicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void refresh();
    std::optional<JournalAddResult> shownOutcome() const;
    bool isSettled() const;

    Style m_style;
    QString m_idleToolTip;
    QString m_subject;
    std::optional<JournalAddResult> m_outcome;
    bool m_hovered = false;
};
