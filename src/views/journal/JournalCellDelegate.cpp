#include "views/journal/JournalCellDelegate.h"

#include "views/widgets/FocusRing.h"

#include "views/journal/BrandButton.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/HintedLineEdit.h"
#include "views/journal/JournalTableModel.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"
#include "models/SourceTags.h"
#include "utilities/AppColors.h"
#include "utilities/Clock.h"
#include "utilities/Contrast.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace {
const QString placeholder = QStringLiteral("—");

constexpr int badgeInset = 6;
// Well over the 4.5:1 text needs: the pills' letters are small and thin,
// and smoothing leaves hardly a pixel of a stroke in its full colour, so
// what reaches the eye is weaker than the colour itself.
constexpr double pillContrast = 5.0;

QFont badgeFont(int pixelSize, bool semibold)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(semibold ? QFont::DemiBold : QFont::Medium);
    return font;
}

QFont partOfSpeechFont()
{
    return badgeFont(11, false);
}

QFont sourceFont()
{
    return badgeFont(10, true);
}

QFont dateFont()
{
    QFont font = QApplication::font();
    font.setPixelSize(12);
    return font;
}

int badgeCellWidth(const QFont& font, const QString& text)
{
    return QFontMetrics(font).horizontalAdvance(text) + 2 * badgeInset + 2 * JournalCellDelegate::horizontalPadding;
}

bool isTextColumn(int column)
{
    return column == JournalTableModel::WordColumn || column == JournalTableModel::DefinitionColumn ||
           column == JournalTableModel::ExampleColumn || column == JournalTableModel::PartOfSpeechColumn ||
           column == JournalTableModel::NotesColumn;
}
} // namespace

JournalCellDelegate::JournalCellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QColor JournalCellDelegate::secondaryColor(const QPalette& palette, qreal opacity)
{
    return SystemColors::primary(palette, 0.5 * opacity);
}

QColor JournalCellDelegate::secondaryText(const QPalette& palette, qreal opacity)
{
    // A little over the minimum: the painted colour is rounded to whole steps.
    return Contrast::readableOpacity(secondaryColor(palette, opacity),
                                     {palette.color(QPalette::Base), palette.color(QPalette::AlternateBase)},
                                     Contrast::textMinimum + 0.1);
}

QColor JournalCellDelegate::systemOrange()
{
    return QColor(0xFF, 0x95, 0x00);
}

QColor JournalCellDelegate::systemRed()
{
    return QColor(0xFF, 0x3B, 0x30);
}

QFont JournalCellDelegate::cellFont(const QFont& base, int column, bool hasText)
{
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(column == JournalTableModel::WordColumn ? QFont::DemiBold : QFont::Normal);
    // An empty example shows its placeholder upright.
    font.setItalic(column == JournalTableModel::ExampleColumn && hasText);
    return font;
}

QString JournalCellDelegate::sourceText(const QString& tag)
{
    // The stored tag stays as it is (and the CSV keeps it); the cell names the source.
    return SourceTags::displayName(tag);
}

int JournalCellDelegate::partOfSpeechCellWidth(const QString& text)
{
    return badgeCellWidth(partOfSpeechFont(), text);
}

int JournalCellDelegate::sourceCellWidth(const QString& tag)
{
    return badgeCellWidth(sourceFont(), tag);
}

int JournalCellDelegate::dateCellWidth(const QString& text)
{
    return QFontMetrics(dateFont()).horizontalAdvance(text) + 2 * horizontalPadding + 1;
}

QSize JournalCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), 34));
    return size;
}

QColor JournalCellDelegate::rowBackground(const QStyleOptionViewItem& option)
{
    if (option.state & QStyle::State_Selected) {
        return option.palette.color(QPalette::Highlight);
    }
    return option.palette.color((option.features & QStyleOptionViewItem::Alternate) ? QPalette::AlternateBase
                                                                                     : QPalette::Base);
}

QColor JournalCellDelegate::readableOnPill(const QColor& wanted, const QColor& row, const BrandGradient& wash)
{
    // The text lies on the row where the pill's faint fill is thinnest and
    // on the fill where it is thickest; it must read on both.
    QList<QColor> backgrounds{row};
    for (const BrandGradient::Stop& stop : wash.stops) {
        backgrounds << Contrast::composite(stop.color.toQColor(), row);
    }
    return Contrast::readable(wanted, backgrounds, pillContrast);
}

BrandGradient JournalCellDelegate::readableBrandText(const QColor& row)
{
    BrandGradient text = AppGradients::brand();
    for (BrandGradient::Stop& stop : text.stops) {
        const QColor color = readableOnPill(stop.color.toQColor(), row, AppGradients::brandWash());
        stop.color = BrandColor{color.redF(), color.greenF(), color.blueF(), 1.0};
    }
    return text;
}

void JournalCellDelegate::paintBadge(QPainter* painter, const QRect& cell, const QString& text, int pixelSize,
                                     bool semibold, bool aiTag, const QColor& row) const
{
    const QFont font = badgeFont(pixelSize, semibold);
    const QFontMetrics metrics(font);
    const int available = cell.width() - 2 * horizontalPadding - 2 * badgeInset;
    const int advance = metrics.horizontalAdvance(text);
    const bool fits = advance <= available;
    const int textWidth = fits ? advance : available;
    const QString shown = fits ? text : metrics.elidedText(text, Qt::ElideRight, available);
    const QRectF capsule(cell.left() + horizontalPadding, cell.center().y() - (metrics.height() + 4) / 2.0,
                         textWidth + 2 * badgeInset + 1, metrics.height() + 4);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    const QRectF textRect = capsule.adjusted(badgeInset, 0, -badgeInset, 0);
    if (aiTag) {
        QColor wash = systemOrange();
        wash.setAlphaF(0.15f);
        painter->fillPath(path, wash);
        painter->setFont(font);
        painter->setPen(Contrast::readable(systemOrange(), {row, Contrast::composite(wash, row)}, pillContrast));
        painter->drawText(textRect, Qt::AlignCenter, shown);
    } else {
        fillWithStyle(*painter, path, capsule, AppGradients::brandWash());
        GradientPainter::drawText(*painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, shown, font,
                                  readableBrandText(row));
    }
}

void JournalCellDelegate::paintSpinner(QPainter* painter, const QRect& cell) const
{
    // A small indeterminate arc at the trailing edge, turning once a second.
    const int diameter = 12;
    const QRectF ring(cell.right() - 4 - diameter, cell.center().y() - diameter / 2.0, diameter, diameter);
    const int angle = int((Clock::shared().monotonicMs() % 1000) * 360 / 1000);
    QPen track(secondaryColor(QApplication::palette(), 0.35), 2);
    painter->setPen(track);
    painter->drawEllipse(ring);
    QPen arc(AppColors::accent().toQColor(), 2);
    arc.setCapStyle(Qt::RoundCap);
    painter->setPen(arc);
    painter->drawArc(ring, -angle * 16, 100 * 16);
}

void JournalCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The row background (striping), without the item's own text.
    opt.text.clear();
    opt.state &= ~QStyle::State_HasFocus;
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QRect cell = option.rect;
    const int column = index.column();
    const QString text = index.data(Qt::DisplayRole).toString();
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    switch (column) {
    case JournalTableModel::PronounceColumn: {
        const int size = 13;
        const QPoint at(cell.center().x() - size / 2 + 1, cell.center().y() - size / 2 + 1);
        painter->drawPixmap(at, Symbols::pixmap("speaker.wave.2.fill"_sym, size, AppColors::accent().toQColor(), dpr));
        break;
    }
    case JournalTableModel::DeleteColumn: {
        const int size = 13;
        QColor red = systemRed();
        red.setAlphaF(0.6f);
        const QPoint at(cell.center().x() - size / 2 + 1, cell.center().y() - size / 2 + 1);
        painter->drawPixmap(at, Symbols::pixmap("trash"_sym, size, red, dpr));
        break;
    }
    case JournalTableModel::SourceColumn:
        if (text.isEmpty()) {
            QFont font = QApplication::font();
            font.setPixelSize(11);
            painter->setFont(font);
            painter->setPen(secondaryText(option.palette, 0.5));
            painter->drawText(cell.adjusted(horizontalPadding, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              placeholder);
        } else {
            paintBadge(painter, cell, sourceText(text), 10, true, text == SourceTags::ai(), rowBackground(opt));
        }
        break;
    case JournalTableModel::PartOfSpeechColumn:
        if (!text.isEmpty()) {
            paintBadge(painter, cell, text, 11, false, false, rowBackground(opt));
            break;
        }
        [[fallthrough]];
    default: {
        const bool readOnlyNotes =
            column == JournalTableModel::NotesColumn && !(index.flags() & Qt::ItemIsEditable) && !text.isEmpty();
        QFont font = cellFont(QApplication::font(), column, !text.isEmpty());
        QColor color = option.palette.color(QPalette::Text);
        if (column == JournalTableModel::DateColumn) {
            font = dateFont();
            color = secondaryText(option.palette);
        } else if (readOnlyNotes) {
            font.setPixelSize(12);
        }
        QRect textRect = cell.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
        const bool spinning = column == JournalTableModel::WordColumn && index.data(JournalTableModel::LookingUpRole).toBool();
        if (spinning) {
            textRect.setRight(textRect.right() - 16);
        }
        painter->setFont(font);
        if (text.isEmpty() && isTextColumn(column)) {
            painter->setPen(secondaryText(option.palette, 0.6));
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, placeholder);
        } else if (readOnlyNotes && text.contains('\n')) {
            painter->setPen(color);
            const QFontMetrics metrics(font);
            const QStringList lines = text.split('\n');
            const int lineHeight = metrics.height();
            int y = cell.center().y() - (lineHeight * std::min<int>(int(lines.size()), 2)) / 2;
            for (int i = 0; i < lines.size() && i < 2; ++i) {
                painter->drawText(QRect(textRect.left(), y, textRect.width(), lineHeight),
                                  Qt::AlignLeft | Qt::AlignVCenter,
                                  metrics.elidedText(lines.at(i), Qt::ElideRight, textRect.width()));
                y += lineHeight;
            }
        } else {
            painter->setPen(color);
            const QString oneLine = QString(text).replace('\n', ' ');
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(font).elidedText(oneLine, Qt::ElideRight, textRect.width()));
        }
        if (spinning) {
            paintSpinner(painter, cell);
        }
        break;
    }
    }
    // The cell the keyboard is on, when it is not being edited (the editor
    // then carries the ring).
    if (option.state & QStyle::State_HasFocus) {
        FocusRing::paint(*painter, QRectF(cell).adjusted(1, 2, -1, -2), 4, option.palette);
    }
    painter->restore();
}

QWidget* JournalCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    auto* editor = new HintedLineEdit(parent);
    editor->setFrame(false);
    editor->setHint(placeholder);
    // Named by its column, as the cell is read: the dash is no name, nor anything to hear.
    editor->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
    editor->setTextMargins(horizontalPadding - 4, 0, 0, 0);
    editor->setStyleSheet(QStringLiteral("QLineEdit { border: %1px solid transparent; border-radius: 4px; }"
                                         "QLineEdit:focus { border-color: %2; }")
                              .arg(int(FocusRing::width))
                              .arg(FocusRing::color(parent->palette()).name()));
    const int column = index.column();
    editor->setFont(cellFont(QApplication::font(), column, !index.data(Qt::EditRole).toString().isEmpty()));
    connect(editor, &QLineEdit::textChanged, editor, [editor, column](const QString& text) {
        editor->setFont(cellFont(editor->font(), column, !text.isEmpty()));
    });
    return editor;
}

void JournalCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    if (line->text() != text) {
        line->setText(text);
    }
}

void JournalCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                               const QModelIndex&) const
{
    editor->setGeometry(option.rect.adjusted(1, 3, -1, -3));
}
