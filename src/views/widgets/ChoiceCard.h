#pragma once

#include <QAbstractButton>
#include <QMargins>

class QLabel;
class QVariantAnimation;

// One of a few choices, as a button: a check circle, the choice's title and
// its one-line description on a rounded shape that is tinted while it is the
// chosen one. A click emits clicked() even on the chosen one, so the choice
// can be made again. The gesture rows of the preferences and the trigger
// cards of the welcome flow are both this piece, each in its own Look, so
// they cannot grow apart in anything but the look their views ask for.
class ChoiceCard : public QAbstractButton
{
    Q_OBJECT

public:
    struct Look
    {
        // The brand's accent, or the user's control accent for views that
        // draw with the desktop's colours only.
        enum class Accent { brand, system };

        int checkSize = 18;
        // At the top, level with the title, rather than centred on the text.
        bool checkAtTop = false;
        int titleSize = 13;
        int descriptionSize = 11;
        QMargins margins{10, 6, 10, 6};
        int spacing = 10;    // between the check and the text
        int lineSpacing = 2; // between the title and the description
        qreal cornerRadius = 8;
        int animationMs = 150;
        Accent accent = Accent::brand;
        // Opacities of the shape's fill and its 1-point inner border: the
        // accent's while chosen, the primary colour's otherwise; 0 is none.
        qreal chosenFill = 0.08;
        qreal otherFill = 0;
        qreal chosenBorder = 0;
        qreal otherBorder = 0;
    };

    ChoiceCard(const Look& look, const QString& rawValue, const QString& title, const QString& description,
               QWidget* parent = nullptr);

    QString rawValue() const { return m_rawValue; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    void applySelection();
    QColor accent() const;

    Look m_look;
    QString m_rawValue;
    bool m_selected = false;
    qreal m_tint = 0; // 0 the other look, 1 the chosen look
    QLabel* m_check;
    QLabel* m_title;
    QLabel* m_description;
    QVariantAnimation* m_animation;
};
