#include "picturepreload.h"

#include <QHash>
#include <QImageReader>

#include <mutex>
#include <thread>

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
        if (jobs.empty())
            return;
        std::thread worker([jobs = std::move(jobs)]() mutable {
            for (auto &job : jobs)
                job.second.set_value(decodeAll(job.first));
        });
        const std::lock_guard<std::mutex> lock(mutex);
        workers.push_back(std::move(worker));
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

    ~Preloads()
    {
        // The program may end before every picture was asked for.
        for (std::thread &worker : workers)
            worker.join();
    }

private:
    Preloads() = default;

    std::mutex mutex;
    QHash<QString, Decoded> started;
    std::vector<std::thread> workers;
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
    return std::async(std::launch::async, [path, size] {
        const QImage image = images(path).value(0);
        if (image.isNull() || image.size() == size)
            return image;
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
}

} // namespace picturepreload
