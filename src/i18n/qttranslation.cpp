/*
 * Switches Qt's own texts between Chinese and the built-in English by installing or removing one
 * shared translator. The file is looked for once, on the first call that needs it, and the answer,
 * found or not, holds until the program ends.
 */
#include "qttranslation.h"

#include "diag.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace qttranslation {
namespace {

const QString kChinese = QStringLiteral("qtbase_zh_CN");

QTranslator &translator()
{
    // Lives as long as the program: the application object holds on to it while installed.
    static QTranslator *t = new QTranslator(QCoreApplication::instance());
    return *t;
}

bool loaded()
{
    static const bool ok = [] {
        for (const QString &folder :
             {QLibraryInfo::location(QLibraryInfo::TranslationsPath),
              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))}) {
            if (translator().load(kChinese, folder))
                return true;
        }
        diag::line(QStringLiteral("no %1.qm: the toolkit's own texts stay English").arg(kChinese));
        return false;
    }();
    return ok;
}

} // namespace

bool follow(const QString &lan)
{
    // Taken out first for every code: a second "cn" in a row then does not install the translator
    // twice.
    QCoreApplication::removeTranslator(&translator());
    if (lan != QLatin1String("cn"))
        return true;
    if (!loaded())
        return false;
    QCoreApplication::installTranslator(&translator());
    return true;
}

QString chineseFile()
{
    return loaded() ? translator().filePath() : QString();
}

} // namespace qttranslation
