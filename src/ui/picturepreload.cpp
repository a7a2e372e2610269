#include "picturepreload.h"

#include <QHash>
#include <QImageReader>
#include <QThreadPool>

#include <memory>
#include <mutex>
#include <vector>

namespace {

using Decoded = std::shared_future<QVector<QImage>>;

QVector<QImage> decodeAll(const QString &path)
{
    QVector<QImage> out;
    QImageReader reader(path);
    do {
        QImage image = reader.read();
        if (image.isNull())
            break;
        // Converted here, off the window's thread, so that making a pixmap of it there
        // is a plain copy.
        out << std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } while (reader.jumpToNextImage());
    return out;
}

class Preloads
{
public:
    static Preloads &instance()
    {
        static Preloads preloads;
        return preloads;
    }

    void start(const QStringList &paths)
    {
        std::vector<std::pair<QString, std::promise<QVector<QImage>>>> jobs;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            for (const QString &path : paths) {
                if (started.contains(path))
                    continue; // started before, or taken
                std::promise<QVector<QImage>> promise;
                started.insert(path, promise.get_future().share());
                jobs.emplace_back(path, std::move(promise));
            }
        }
        // One job each, so that the pictures decode side by side; the pool takes copyable
        // work, so each promise travels in a shared box.
        for (auto &job : jobs) {
            auto box = std::make_shared<std::pair<QString, std::promise<QVector<QImage>>>>(
                std::move(job));
            QThreadPool::globalInstance()->start(
                [box] { box->second.set_value(decodeAll(box->first)); });
        }
    }

    // The started decoding of `path`, handed out once so that its images are freed with
    // their user; an invalid future when it was never started or was taken before.
    Decoded take(const QString &path)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const Decoded decoded = started.value(path);
        if (decoded.valid())
            started.insert(path, Decoded());
        return decoded;
    }

private:
    Preloads() = default;

    std::mutex mutex;
    QHash<QString, Decoded> started;
};

} // namespace

namespace picturepreload {

void start(const QStringList &paths)
{
    Preloads::instance().start(paths);
}

QVector<QImage> images(const QString &path)
{
    const Decoded decoded = Preloads::instance().take(path);
    return decoded.valid() ? decoded.get() : decodeAll(path);
}

std::future<QImage> scaled(const QString &path, const QSize &size)
{
    auto promise = std::make_shared<std::promise<QImage>>();
    std::future<QImage> result = promise->get_future();
    // Queued behind any decoding of `path` started before, so a pool of one thread
    // decodes first and never waits on itself.
    QThreadPool::globalInstance()->start([promise, path, size] {
        const QImage image = images(path).value(0);
        if (image.isNull() || image.size() == size)
            promise->set_value(image);
        else
            promise->set_value(image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    });
    return result;
}

} // namespace picturepreload
