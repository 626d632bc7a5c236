#pragma once

#include "views/explore/DailyWordEntry.h"
#include "views/explore/WordOfTheDayCard.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

// The card area of one Explore section. Cards are kept per word across new
// lists, so a card's hover, spinner and picture survive a re-render and
// nothing is fetched again; a card whose word left the list goes.
class WordCardGrid : public QWidget
{
    Q_OBJECT

public:
    enum class Arrangement
    {
        singleRow, // Words of the Day: one row, a lone card centred in the width
        rowsOfTwo, // up to three rows of two; a lone card in the last of several rows centred
    };
    using CardAction = std::function<void(const DailyWordEntry& entry)>;

    static constexpr int cardHeight = 207;
    static constexpr int maxCards = 6;
    static constexpr int sideInset = 20;
    // On a wide screen the formula alone makes cards of 1200 px and more,
    // pictures cut to thin strips: past this the cards stop growing and the
    // rows are centred.
    static constexpr int maxCardWidth = 560;

    WordCardGrid(Arrangement arrangement, WordOfTheDayCard::Pictures pictures, int cardGap,
                 int cardVerticalSpacing, CardAction onTap, CardAction onDismiss, QWidget* parent = nullptr);

    // What kind of cards these are, in each card's spoken name ("word of the day").
    void setCardKind(const QString& kind);
    // Where the keyboard goes when the card it is on leaves the list: the
    // widget the word now stands as elsewhere, when the hook names one; else
    // the card that takes the gone card's place.
    using FocusElsewhere = std::function<QWidget*(const DailyWordEntry& gone)>;
    void setFocusElsewhere(FocusElsewhere hook) { m_focusElsewhere = std::move(hook); }
    // The control the cards follow in the window's Tab order (the section's
    // own button above them), whenever they were made.
    void setTabFollows(QWidget* before) { m_tabFollows = before; }

    // The first six entries become cards, in order.
    void setEntries(const QList<DailyWordEntry>& entries);
    QList<WordOfTheDayCard*> cards() const;

    // max((W - 40 - gap) / 2, 200): two cards and the gap fill the width
    // between the insets, but never narrower than 200 nor wider than
    // maxCardWidth.
    static int cardWidth(int areaWidth, int cardGap);
    // Where a row of two cards starts: the side inset, or further in when
    // the cards have stopped growing and the row is centred.
    static int rowStart(int areaWidth, int cardGap);
    // rows x 207 + (rows - 1) x spacing, rows of two.
    static int gridHeight(int count, int cardVerticalSpacing);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutCards();

    Arrangement m_arrangement;
    WordOfTheDayCard::Pictures m_pictures;
    int m_cardGap;
    int m_cardVerticalSpacing;
    CardAction m_onTap;
    CardAction m_onDismiss;
    FocusElsewhere m_focusElsewhere;
    QPointer<QWidget> m_tabFollows;
    QList<WordOfTheDayCard*> m_cards;
    QString m_cardKind;
    QImage m_shadow; // one card's drop shadow, made once per card size
};
