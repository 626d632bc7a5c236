#pragma once

#include "models/UnsplashAttribution.h"
#include "services/pictures/WordPictureDecoder.h"
#include "views/explore/DailyWordEntry.h"

#include <QImage>
#include <QPixmap>
#include <QAbstractButton>

#include <functional>
#include <optional>

class ActivitySpinner;
class QLabel;
class QToolButton;
class UnsplashImageService;
class UrlOpener;
class WordImageCache;

// One word as a picture card of fixed size: its photograph (from the picture
// cache, or fetched and then cached) or its own gradient, darkened towards
// the bottom, with the word, the definition and an AI suggestion's reason
// over it. A click runs onTap; hovering shows a remove button (onDismiss);
// a photograph with a credit shows the photographer's links. It is a button
// to the keyboard and a screen reader too: a Tab stop named by its word and
// kind, Return and Space open it, and its remove button shows while the
// keyboard is on the card.
class WordOfTheDayCard : public QAbstractButton
{
    Q_OBJECT

public:
    // Where the picture comes from: the app's picture service, and the
    // picture cache whose clearing makes the card load its picture afresh;
    // and the app's opener, for the links of the picture's credit.
    struct Pictures
    {
        UnsplashImageService* service = nullptr;
        WordImageCache* cache = nullptr;
        UrlOpener* creditLinks = nullptr;
    };

    WordOfTheDayCard(DailyWordEntry entry, Pictures pictures, int width, int height,
                     std::function<void()> onTap, std::function<void()> onDismiss, QWidget* parent = nullptr);

    // What kind of card it is, for its spoken name ("word of the day"); none by default.
    void setKind(const QString& kind);

    // Text sizes in pixels before rounding: they scale with the width, clamped.
    struct TextSizes
    {
        double word;
        double definition;
        double reason;
    };
    static TextSizes textSizes(double width);

    const DailyWordEntry& entry() const { return m_entry; }
    // A new word reloads the picture; the same word keeps it.
    void setEntry(const DailyWordEntry& entry);
    void setCardSize(int width, int height);

    bool hasPicture() const { return !m_image.isNull(); }
    // The picture as decoded for this card, in device pixels.
    QSize pictureSize() const { return m_image.size(); }
    bool isLoading() const { return m_isLoading; }
    const std::optional<UnsplashAttribution>& attribution() const { return m_attribution; }
    bool isHovered() const { return m_isHovered; }
    QToolButton* removeButton() const { return m_removeButton; }
    QLabel* creditLine() const { return m_credit; }
    // The lines drawn, after eliding: word, definition lines, reason lines.
    QStringList drawnLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TextBlock
    {
        QFont font;
        QStringList lines;
        QColor color;
        QColor shadow;
        int gapAbove = 0;
    };

    void loadImage();
    void fetchImage(const QString& word, quint64 run);
    void fetchFailed(const QString& reason);
    void setLoading(bool loading);
    void setPicture(const WordPictureDecoder::Picture& picture, std::optional<UnsplashAttribution> attribution);
    // The card's size in device pixels: what a picture is decoded to cover.
    QSize coverSize() const;
    void updateCredit();
    // The photographer's name, elided so the credit line fits the card.
    QString creditName() const;
    void placeChildren();
    void updateNames();
    // Shown while the pointer is over the card or the keyboard is on it or on the button.
    void updateRemoveButton();
    QList<TextBlock> textBlocks() const;

    DailyWordEntry m_entry;
    Pictures m_pictures;
    std::function<void()> m_onTap;
    std::function<void()> m_onDismiss;

    QImage m_image;
    QPixmap m_scaled;              // the picture cut to the card's size, made once per size
    bool m_pictureReduced = false; // decoded smaller than its file, to the card's size
    bool m_isLoading = false;
    std::optional<UnsplashAttribution> m_attribution;
    bool m_isHovered = false;
    QString m_kind;
    bool m_loadedOnce = false;
    quint64 m_loadRun = 0;
    quint64 m_redecodeRun = 0;

    ActivitySpinner* m_spinner = nullptr;
    QToolButton* m_removeButton = nullptr;
    QLabel* m_credit = nullptr;
};
