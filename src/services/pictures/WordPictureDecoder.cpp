/*
 * Turns picture bytes, or a cached picture file, into an image, refusing any whose header gives no
 * size or more than maxPixels pixels. A picture larger than the cover size in both directions is
 * decoded reduced so that it still covers it. decode and decodeFile work on the calling thread.
 * decodeLater and decodeFileLater run the same work on the global thread pool and pass the result
 * to the completion through a watcher parented to the context.
 */
#include "services/pictures/WordPictureDecoder.h"

#include "utilities/CacheFolder.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace {
// An invalid or empty size fails here, so a header that tells nothing is refused; the product is
// taken in 64 bits, so 50000 by 50000 cannot overflow int.
bool withinLimit(const QSize& size)
{
    return size.isValid() && !size.isEmpty() &&
           qint64(size.width()) * qint64(size.height()) <= WordPictureDecoder::maxPixels;
}

void prepare(QImageReader& reader)
{
    // The format comes from the bytes, not the name, so a file kept as ".png" decodes whatever it
    // holds.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
}

void runLater(std::function<std::optional<WordPictureDecoder::Picture>()> work, QObject* context,
              WordPictureDecoder::Completion completion)
{
    using Result = std::optional<WordPictureDecoder::Picture>;
    auto promise = std::make_shared<QPromise<Result>>();
    // Owned by the context: when the context goes first, so does the watcher,
    // and the worker's result is dropped unheard.
    auto* watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, completion] {
        const QFuture<Result> future = watcher->future();
        // A future that finished without a result completes with none rather than calling result()
        // on nothing.
        const Result result = future.resultCount() > 0 ? future.result() : Result();
        // The watcher cannot be deleted inside its own signal, so it goes once control returns to
        // the event loop.
        watcher->deleteLater();
        if (completion) {
            completion(result);
        }
    });
    promise->start();
    watcher->setFuture(promise->future());
    // The shared promise keeps the future alive until the worker finishes, even after the watcher
    // is gone.
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
}
} // namespace

QSize WordPictureDecoder::headerSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    prepare(reader);
    if (!reader.canRead()) {
        return QSize();
    }
    return reader.size();
}

bool WordPictureDecoder::isAcceptable(const QByteArray& bytes)
{
    return withinLimit(headerSize(bytes));
}

std::optional<WordPictureDecoder::Picture> WordPictureDecoder::decode(const QByteArray& bytes,
                                                                      const QSize& cover)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    prepare(reader);
    // A format that cannot tell its size before decoding is not decoded: its
    // size could be anything.
    const QSize source = reader.size();
    if (!withinLimit(source)) {
        return std::nullopt;
    }
    Picture picture;
    if (cover.isValid() && !cover.isEmpty() && source.width() > cover.width() &&
        source.height() > cover.height()) {
        // For example, a 4000 by 3000 source with a 400 by 400 cover is read at 533 by 400; a 4000
        // by 300 source is left at full size.
        reader.setScaledSize(source.scaled(cover, Qt::KeepAspectRatioByExpanding));
        picture.reduced = true;
    }
    picture.image = reader.read();
    if (picture.image.isNull()) {
        return std::nullopt;
    }
    return picture;
}

std::optional<WordPictureDecoder::Picture>
WordPictureDecoder::decodeFile(const QString& path, qint64 maxFileBytes, const QSize& cover)
{
    const std::optional<QByteArray> bytes = CacheFolder::readFile(path, maxFileBytes);
    // No bytes from the size-limited read means nothing is decoded at all.
    if (!bytes) {
        return std::nullopt;
    }
    return decode(*bytes, cover);
}

void WordPictureDecoder::decodeLater(const QByteArray& bytes, const QSize& cover, QObject* context,
                                     Completion completion)
{
    runLater([bytes, cover] { return decode(bytes, cover); }, context, std::move(completion));
}

void WordPictureDecoder::decodeFileLater(const QString& path, qint64 maxFileBytes, const QSize& cover,
                                         QObject* context, Completion completion)
{
    runLater([path, maxFileBytes, cover] { return decodeFile(path, maxFileBytes, cover); }, context,
             std::move(completion));
}
