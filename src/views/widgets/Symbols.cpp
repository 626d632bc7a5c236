#include "views/widgets/Symbols.h"

#include "utilities/Log.h"

#include <QAbstractButton>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>

namespace {
// A white mask of the drawing; colour is composited on top, so the SVGs stay
// single-colour and any tint or gradient works.
QImage mask(const QString& name, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(Symbols::resourcePath(name));
    if (!renderer.isValid()) {
        Log::line(QStringLiteral("Symbols: ⚠️ No drawing for symbol '%1'").arg(name));
        return image;
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    return image;
}

template <typename Fill>
QPixmap tinted(SymbolName name, int size, qreal dpr, Fill&& fill)
{
    const int pixels = qMax(1, qRound(size * dpr));
    QImage image = mask(name.toString(), pixels);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    fill(painter, QRectF(0, 0, pixels, pixels));
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}
} // namespace

QString Symbols::resourcePath(const QString& name)
{
    return QStringLiteral(":/symbols/%1.svg").arg(name);
}

bool Symbols::exists(const QString& name)
{
    return QFile::exists(resourcePath(name));
}

namespace {
// Every drawing is made once per look. Qt keeps what an icon paints in its
// pixmap cache under the pixmap's own key: a fresh pixmap for every card
// would add entries with every card until that cache is full (megabytes),
// while the same pixmap is found there again. Views use this on the main thread.
template <typename Make> QPixmap cached(const QString& key, Make&& make)
{
    static QHash<QString, QPixmap> drawings;
    if (const auto it = drawings.constFind(key); it != drawings.constEnd())
        return *it;
    const QPixmap pixmap = make();
    drawings.insert(key, pixmap);
    return pixmap;
}

QString lookKey(SymbolName name, int size, qreal dpr)
{
    return name.toString() + QLatin1Char('/') + QString::number(size) + QLatin1Char('@') +
           QString::number(dpr);
}
} // namespace

QPixmap Symbols::pixmap(SymbolName name, int size, const QColor& color, qreal dpr)
{
    return cached(lookKey(name, size, dpr) + QLatin1Char('/') + color.name(QColor::HexArgb), [&] {
        return tinted(name, size, dpr, [&color](QPainter& p, const QRectF& r) { p.fillRect(r, color); });
    });
}

QPixmap Symbols::pixmap(SymbolName name, int size, const BrandGradient& gradient, qreal dpr)
{
    QString key = lookKey(name, size, dpr) + QStringLiteral("/gradient %1,%2 %3,%4")
                                                 .arg(gradient.start.x())
                                                 .arg(gradient.start.y())
                                                 .arg(gradient.end.x())
                                                 .arg(gradient.end.y());
    for (const BrandGradient::Stop& stop : gradient.stops)
        key += QLatin1Char(' ') + stop.color.toQColor().name(QColor::HexArgb) + QLatin1Char(':') +
               QString::number(stop.position);
    return cached(key, [&] {
        return tinted(name, size, dpr,
                      [&gradient](QPainter& p, const QRectF& r) { p.fillRect(r, gradient.toQGradient(r)); });
    });
}

QIcon Symbols::icon(SymbolName name, int size, const QColor& color)
{
    QIcon icon;
    icon.addPixmap(pixmap(name, size, color, 1.0));
    icon.addPixmap(pixmap(name, size, color, 2.0));
    return icon;
}

void Symbols::apply(QAbstractButton* button, SymbolName name, int size, const QColor& color)
{
    button->setIcon(icon(name, size, color));
    button->setIconSize(QSize(size, size));
    button->setProperty(propertyName, name.toString());
}

void Symbols::apply(QLabel* label, SymbolName name, int size, const QColor& color)
{
    // Named first: a screen reader asking about the label as the picture
    // comes in finds a symbol already.
    label->setProperty(propertyName, name.toString());
    label->setPixmap(pixmap(name, size, color, label->devicePixelRatioF()));
}

void Symbols::apply(QLabel* label, SymbolName name, int size, const BrandGradient& gradient)
{
    label->setProperty(propertyName, name.toString());
    label->setPixmap(pixmap(name, size, gradient, label->devicePixelRatioF()));
}
