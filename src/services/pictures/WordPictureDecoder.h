#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

// Turns the bytes of a word card's picture into an image, from a download or
// from the picture cache. Both are outside input: a file of 100 KB can hold a
// picture of 5600 x 5600 pixels (120 MB decoded, which Qt's own allocation
// limit still lets through), and a card that decodes such a picture on the GUI
// thread freezes the window each time it is shown. So the dimensions are read
// from the header first and a picture past maxPixels is never decoded; a large
// one is decoded at the size the card needs where the format can (a JPEG is
// decoded smaller at no extra cost); and the card decodes on a worker thread.
class WordPictureDecoder
{
public:
    // Sixteen times what the services hand out (about a thousand pixels
    // across), still far from what would hold a card up.
    static constexpr qint64 maxPixels = qint64(4096) * 4096;

    struct Picture
    {
        QImage image;
        // Decoded smaller than the file holds, to the size asked for.
        bool reduced = false;
    };
    using Completion = std::function<void(std::optional<Picture> picture)>;

    // Whether the header names a format we read and a size within maxPixels;
    // the picture itself is not decoded.
    static bool isAcceptable(const QByteArray& bytes);
    // The dimensions the header gives; invalid when it gives none.
    static QSize headerSize(const QByteArray& bytes);

    // Decoded by content (the cache keeps whatever format was downloaded),
    // just large enough to cover `cover` when the picture is larger in both
    // directions (an invalid cover keeps the full size). None when the bytes
    // are no picture, give no size up front or are larger than maxPixels.
    static std::optional<Picture> decode(const QByteArray& bytes, const QSize& cover = QSize());
    // The same for a cache file: read only when it is a plain file (never
    // through a link or a pipe) of at most maxFileBytes.
    static std::optional<Picture> decodeFile(const QString& path, qint64 maxFileBytes, const QSize& cover);

    // decode() and decodeFile() on a worker thread. The completion runs later
    // on the context's thread, and not at all once the context is gone.
    static void decodeLater(const QByteArray& bytes, const QSize& cover, QObject* context,
                            Completion completion);
    static void decodeFileLater(const QString& path, qint64 maxFileBytes, const QSize& cover,
                                QObject* context, Completion completion);
};
