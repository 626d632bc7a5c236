#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

// Pictures as a server sends them or the cache stores them.
inline QByteArray encodedImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture of one colour in the given format ("PNG", "JPEG", …).
inline QByteArray encodedPicture(QSize size, const char* format = "PNG", QColor color = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return encodedImage(image, format);
}

// A PNG of a few kilobytes whose header promises that many pixels: what a
// picture past the decoder's size limit looks like on the wire or on disk.
inline QByteArray blankPng(QSize size)
{
    QImage image(size, QImage::Format_Mono);
    image.fill(0);
    return encodedImage(image, "PNG");
}
