#pragma once

#include "models/DictionaryResult.h"
#include "views/card/CardShadow.h"
#include "views/watch/WatchPopupDrag.h"

#include <QPointF>
#include <QWidget>

#include <optional>

class Lemmatizer;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

// The small card that floats over full-screen video with the first word worth
// learning of a caption line: header, headword with part of speech, a short
// definition (or "Looking up", or the failure), and the hint to open the full
// panel. A click on the card asks to expand, the close button to close, a
// drag of 14 points or more moves it. It keeps no state but its inputs.
class WatchAutoWordCard : public QWidget
{
    Q_OBJECT

public:
    struct Inputs
    {
        QString word;
        std::optional<DictionaryResult> result;
        bool isLoading = false;
        std::optional<QString> errorMessage;
    };

    // Font sizes from the card's width.
    struct Metrics
    {
        double title;
        double loadingTitle;
        double body;
        double small;
        double smallSymbol;
    };
    static Metrics metricsFor(double width);
    // Without a headword from the result, the word's lemma from `lemmatizer`.
    static QString displayHeadword(const QString& word, const std::optional<DictionaryResult>& result,
                                   Lemmatizer& lemmatizer);
    static std::optional<QString> partOfSpeech(const std::optional<DictionaryResult>& result);
    // At most 140 characters; longer ones are cut to 137 and "…".
    static QString conciseLine(const std::optional<DictionaryResult>& result);
    // The dark drop shadow and the faint accent glow around the card.
    static std::vector<CardShadow::Layer> shadowLayers();

    // The lemmatiser gives the headword while the word has no entry; it outlives the card.
    explicit WatchAutoWordCard(Lemmatizer& lemmatizer, QWidget* parent = nullptr);

    // New inputs and size; the content is rebuilt.
    void setInputs(const Inputs& inputs, QSizeF size);

    QLabel* headwordLabel() const { return m_headword; }
    QLabel* definitionLabel() const { return m_definition; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* partOfSpeechLabel() const { return m_partOfSpeech; }
    QPushButton* closeButton() const { return m_close; }

signals:
    void closeRequested();
    void expandRequested();
    void hoveredChanged(bool hovered);
    // The pointer's travel since the press, while a drag is under way.
    void dragMoved(QPointF translation);
    void dragFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();

    Lemmatizer& m_lemmatizer;
    Inputs m_inputs;
    QWidget* m_content = nullptr;
    QLabel* m_headword = nullptr;
    QLabel* m_partOfSpeech = nullptr;
    QLabel* m_definition = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_close = nullptr;
    // The card also opens on a click, so a drag needs a clear move first.
    WatchPopupDrag m_drag{14};
};
