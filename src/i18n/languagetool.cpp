/*
 * Finds the language files, loads them into one table per language and looks texts up in both
 * directions. Loading parses a file into an ordered list, from which two hashes are built: key to
 * text for translating, and text to key for a language switch. The tables are static and carry no
 * lock, so filling them has to be over before other threads read them.
 */
#include "languagetool.h"

#include "diag.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Empty when no folder can be told, which makes resource_path fall back to the working directory.
static QString executableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
#ifdef Q_OS_LINUX
    // A tool may load the text tables before it has an application object.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
#else
    return QString();
#endif
}

QString LanguageTool::resource_path(const QString &relativePath)
{
    const QString exeDir = executableDir();
    // This folder is considered only for an executable below its parent: with /opt/app/data, one
    // in /opt/app/bin qualifies because its path begins with /opt/app/.
    const QString installed = QStringLiteral(VEXLO_INSTALL_DATADIR);
    QString base;
    if (!exeDir.isEmpty()
        && QFileInfo(QDir(exeDir).filePath(QStringLiteral("../share/vexlo/language"))).isDir())
        base = QDir::cleanPath(QDir(exeDir).filePath(QStringLiteral("../share/vexlo")));
    else if (!exeDir.isEmpty()
             && QFileInfo(QDir(exeDir).filePath(QStringLiteral("../Resources/language"))).isDir())
        base = QDir::cleanPath(QDir(exeDir).filePath(QStringLiteral("../Resources"))); // a macOS bundle
    else if (!exeDir.isEmpty() && exeDir.startsWith(QFileInfo(installed).path() + QStringLiteral("/"))
             && QFileInfo(installed + QStringLiteral("/language")).isDir())
        base = installed;
    else if (!exeDir.isEmpty() && QFileInfo(QDir(exeDir).filePath(QStringLiteral("language"))).isDir())
        base = exeDir;
    else
        base = QDir::currentPath();
    return QDir(base).filePath(relativePath);
}

// Codes other than "cn" share the English table, which is why getTranslateStr checks the code
// before it gets here.
LanguageTool::Table &LanguageTool::tableFor(const QString &lan)
{
    static Table cn;
    static Table en;
    return lan == QLatin1String("cn") ? cn : en;
}

// Built anew from the members. If keys "a" and "b" both read "OK", the text "OK" leads back to
// "a"; a repeated key, in contrast, keeps its last text in byKey.
void LanguageTool::index(Table &t)
{
    t.byKey.clear();
    t.firstKeyByText.clear();
    for (const auto &member : t.members) {
        t.byKey.insert(member.first, member.second);
        if (!t.firstKeyByText.contains(member.second))
            t.firstKeyByText.insert(member.second, member.first);
    }
}

void LanguageTool::setTable(const QString &lan, const OrderedTable &table)
{
    Table &t = tableFor(lan);
    t.members = table;
    index(t);
}

const OrderedTable &LanguageTool::table(const QString &lan)
{
    return tableFor(lan).members;
}

void LanguageTool::initLanguage(const QString &lan)
{
    const QString path = resource_path(QStringLiteral("language/%1.json").arg(lan));
    OrderedTable members;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        QString error;
        if (!file.open(QIODevice::ReadOnly)) {
            diag::line(file.errorString());
        } else if (!parseOrderedStringObject(file.readAll(), &members, &error)) {
            diag::line(error);
            members.clear();
        } else {
            QStringList shown;
            for (const auto &m : members)
                shown << QStringLiteral("'%1': '%2'").arg(m.first, m.second);
            diag::line(QLatin1Char('{') + shown.join(QLatin1String(", ")) + QLatin1Char('}'));
        }
    }
    // Reached on failure too: the old table is then replaced by an empty one, and lookups give
    // empty strings.
    setTable(lan, members);
}

QString LanguageTool::getTranslateStr(const QString &lan, const QString &key)
{
    if (lan != QLatin1String("cn") && lan != QLatin1String("en"))
        return QString();
    return tableFor(lan).byKey.value(key);
}

QString LanguageTool::findKeyByStr(const QString &lan, const QString &text)
{
    // Switching to "en" searches the Chinese texts; the key found can then be given to
    // getTranslateStr with "en".
    const Table &other = lan == QLatin1String("cn") ? tableFor(QStringLiteral("en"))
                                                    : tableFor(QStringLiteral("cn"));
    return other.firstKeyByText.value(text);
}
