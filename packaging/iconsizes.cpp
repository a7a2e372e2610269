// Writes the program's icon as the square PNGs a desktop's icon theme looks up:
//   vexlo-iconsizes <icon.ico> <out-dir> <size>...
// gives <out-dir>/<size>x<size>/apps/vexlo.png for each size, each scaled down from the
// smallest picture in the icon file that is at least that large, so no size is blown up.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: vexlo-iconsizes <icon.ico> <out-dir> <size>...\n");
        return 2;
    }

    QImageReader reader(args.at(1), "ico");
    std::vector<QImage> pictures;
    do {
        QImage image = reader.read();
        if (!image.isNull())
            pictures.push_back(image.convertToFormat(QImage::Format_ARGB32));
    } while (reader.jumpToNextImage());
    if (pictures.empty()) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(args.at(1)),
                     qPrintable(reader.errorString()));
        return 1;
    }

    for (int i = 3; i < args.size(); ++i) {
        bool ok = false;
        const int size = args.at(i).toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "not a size: %s\n", qPrintable(args.at(i)));
            return 2;
        }
        const QImage *source = nullptr;
        for (const QImage &p : pictures) {
            const int side = qMin(p.width(), p.height());
            if (side >= size && (!source || side < qMin(source->width(), source->height())))
                source = &p;
        }
        if (!source) { // nothing large enough: the largest there is
            for (const QImage &p : pictures) {
                if (!source || p.width() > source->width())
                    source = &p;
            }
        }
        const QImage out = source->scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(size);
        if (!QDir().mkpath(dir) || !out.save(dir + QStringLiteral("/vexlo.png"), "PNG")) {
            std::fprintf(stderr, "cannot write the %dx%d icon under %s\n", size, size,
                         qPrintable(args.at(2)));
            return 1;
        }
    }
    return 0;
}
