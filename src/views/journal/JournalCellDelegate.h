#pragma once

#include "utilities/AppGradients.h"

#include <QStyledItemDelegate>

// Draws the journal table's cells (badges, tags, placeholders, the lookup
// spinner, the row buttons) and gives the editable ones a plain one-line
// editor. The editor commits on Return and when focus leaves it, and writes
// even when the text did not change; typing alone never writes.
class JournalCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit JournalCellDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    static QFont cellFont(const QFont& base, int column, bool hasText);
    static QColor secondaryColor(const QPalette& palette, qreal opacity = 1.0);
    // The same for text (placeholders, dates, column titles): raised as far as
    // it must go to read at 4.5:1 on the rows.
    static QColor secondaryText(const QPalette& palette, qreal opacity = 1.0);
    static QColor systemOrange();
    static QColor systemRed();

    static constexpr int horizontalPadding = 6;

    // The narrowest cells that show a whole badge (part of speech, source
    // tag) and a whole date.
    // What the source cell shows for a stored tag: its display name.
    static QString sourceText(const QString& tag);
    static int partOfSpeechCellWidth(const QString& text);
    static int sourceCellWidth(const QString& tag);
    static int dateCellWidth(const QString& text);

    // What a cell is drawn on: the row's base or alternate colour, or the selection.
    static QColor rowBackground(const QStyleOptionViewItem& option);
    // The wanted text colour, or the nearest one that reads (4.5:1) on the
    // row and on every part of a pill's faint fill over it.
    static QColor readableOnPill(const QColor& wanted, const QColor& row, const BrandGradient& wash);
    // The brand gradient of the pills' text with each stop made readable on the row.
    static BrandGradient readableBrandText(const QColor& row);

private:
    void paintBadge(QPainter* painter, const QRect& cell, const QString& text, int pixelSize, bool semibold,
                    bool aiTag, const QColor& row) const;
    void paintSpinner(QPainter* painter, const QRect& cell) const;
};
