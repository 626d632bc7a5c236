#include "TextContrast.h"

#include "utilities/Contrast.h"
#include "views/journal/BrandButton.h"
#include "views/widgets/GradientLabel.h"
#include "views/widgets/HintedLineEdit.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>

namespace {

QString shownText(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->pixmap().isNull() ? label->text() : QString();
    }
    if (auto* field = qobject_cast<HintedLineEdit*>(widget)) {
        return field->text().isEmpty() ? field->hint() : field->text();
    }
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        return field->text().isEmpty() ? field->placeholderText() : field->text();
    }
    if (auto* label = qobject_cast<GradientLabel*>(widget)) {
        return label->text();
    }
    if (auto* button = qobject_cast<BrandButton*>(widget)) {
        return button->text();
    }
    return {};
}

bool showing(QWidget* root, QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isHidden()) {
            return false;
        }
        if (w == root) {
            break;
        }
    }
    return !widget->visibleRegion().isEmpty();
}

} // namespace

QImage TextContrast::picture(QWidget* widget)
{
    QImage image(widget->size() * pictureScale, QImage::Format_RGB32);
    image.setDevicePixelRatio(pictureScale);
    image.fill(widget->palette().color(QPalette::Window));
    widget->render(&image);
    return image;
}

namespace {
struct Reading
{
    double ratio = 0;
    QColor ink;
    QColor under;
};

Reading measure(QWidget* root, QWidget* widget);
} // namespace

double TextContrast::lowest(QWidget* root, QWidget* widget)
{
    return measure(root, widget).ratio;
}

namespace {
Reading measure(QWidget* root, QWidget* widget)
{
    const QImage drawn = TextContrast::picture(root);
    // The same picture without the text: what lies under each of its pixels.
    QImage under;
    if (auto* button = qobject_cast<BrandButton*>(widget)) {
        // A button draws its own fill: only its symbol and label go, in the
        // same state, before its layout could see the change.
        const BrandButton::Look look = button->look();
        const QString text = button->text();
        BrandButton::Look bare = look;
        bare.symbol = SymbolName{""};
        button->setLook(bare);
        button->setText(QString());
        under = TextContrast::picture(root);
        button->setText(text);
        button->setLook(look);
    } else {
        auto* hide = new QGraphicsOpacityEffect;
        hide->setOpacity(0);
        widget->setGraphicsEffect(hide);
        under = TextContrast::picture(root);
        widget->setGraphicsEffect(nullptr);
    }

    const QRect area =
        QRect(widget->mapTo(root, QPoint()) * TextContrast::pictureScale, widget->size() * TextContrast::pictureScale).intersected(drawn.rect());
    // The strongest pixel of each column.
    QList<double> strongest(area.width(), 0.0);
    QList<QPoint> strongestAt(area.width());
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QRgb ink = drawn.pixel(x, y);
            const QRgb behind = under.pixel(x, y);
            const double ratio = Contrast::ratio(ink, behind);
            if (ink != behind && ratio > strongest[x - area.left()]) {
                strongest[x - area.left()] = ratio;
                strongestAt[x - area.left()] = QPoint(x, y);
            }
        }
    }
    // Read by the strongest pixel: a pixel a letter covers whole is the
    // text's own colour, its smoothed edges are blends with what is under them.
    int first = -1;
    int last = -1;
    for (int i = 0; i < strongest.size(); ++i) {
        if (strongest[i] > 1.0) {
            first = first < 0 ? i : first;
            last = i;
        }
    }
    Reading weakest;
    if (first < 0) {
        return weakest;
    }
    // One colour for a plain text; a gradient's start, middle and end (a
    // button's text or fill may be one).
    const bool gradient = qobject_cast<GradientLabel*>(widget) || qobject_cast<BrandButton*>(widget);
    const int parts = gradient && last - first >= 12 ? 3 : 1;
    const int length = (last - first + 1) / parts;
    for (int part = 0; part < parts; ++part) {
        const auto from = strongest.begin() + first + part * length;
        const auto to = part == parts - 1 ? strongest.begin() + last + 1 : from + length;
        const auto best = std::max_element(from, to);
        if (part == 0 || *best < weakest.ratio) {
            const QPoint at = strongestAt[best - strongest.begin()];
            weakest = Reading{*best, drawn.pixelColor(at), under.pixelColor(at)};
        }
    }
    return weakest;
}
} // namespace

QStringList TextContrast::faults(QWidget* root, double minimum)
{
    QStringList found;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* widget : std::as_const(all)) {
        const QString text = shownText(widget).trimmed();
        // A disabled control's text asks for no contrast: it is dimmed to say so.
        if (text.isEmpty() || !showing(root, widget) || !widget->isEnabled()) {
            continue;
        }
        const Reading reading = measure(root, widget);
        if (reading.ratio < minimum) {
            found << QStringLiteral("%1 \"%2\" (%3): %4:1, %5 on %6")
                         .arg(QString::fromLatin1(widget->metaObject()->className()), text.left(40),
                              widget->objectName())
                         .arg(reading.ratio, 0, 'f', 2)
                         .arg(reading.ink.name(), reading.under.name());
        }
    }
    return found;
}

QPalette TextContrast::palette(bool dark)
{
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const QColor& color) {
        palette.setColor(QPalette::All, role, color);
    };
    if (!dark) {
        set(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
        set(QPalette::WindowText, Qt::black);
        set(QPalette::Base, Qt::white);
        set(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
        set(QPalette::Text, Qt::black);
        set(QPalette::Button, QColor(0xEF, 0xEF, 0xEF));
        set(QPalette::ButtonText, Qt::black);
        set(QPalette::PlaceholderText, QColor(0, 0, 0, 128));
    } else {
        set(QPalette::Window, QColor(0x32, 0x32, 0x32));
        set(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
        set(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        set(QPalette::AlternateBase, QColor(0x36, 0x36, 0x36));
        set(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
        set(QPalette::Button, QColor(0x3C, 0x3C, 0x3C));
        set(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
        set(QPalette::PlaceholderText, QColor(0xEE, 0xEE, 0xEE, 128));
    }
    set(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    set(QPalette::HighlightedText, Qt::white);
    return palette;
}
