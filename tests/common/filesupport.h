#pragma once

// Files and folders as the save and open tests see them, and a file size limit that makes
// a write fail part way as on a full disk.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace files {

// The file's bytes; a file that cannot be read gives a text no test expects.
inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Everything in the folder, hidden entries included, so a temporary file left beside a
// saved one shows.
inline QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// In `dir`: a folder named like an action file, "folder.xml", holding "old.xml" with the
// text "old". A save aimed at the folder must fail and leave both as they were.
inline bool makeFolderTarget(const QString &dir)
{
    return QDir(dir).mkdir(QStringLiteral("folder.xml"))
           && write(QDir(dir).filePath(QStringLiteral("folder.xml/old.xml")), "old");
}

inline QByteArray folderTargetContent(const QString &dir)
{
    return bytesOf(QDir(dir).filePath(QStringLiteral("folder.xml/old.xml")));
}

#ifdef Q_OS_UNIX
// While it lives, a write past `bytes` fails (its signal ignored) whatever the rights of
// the user running the test; the earlier limit is back afterwards.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &m_before) != 0)
            return;
        rlimit small = m_before;
        small.rlim_cur = bytes;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_applied = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_applied)
            setrlimit(RLIMIT_FSIZE, &m_before);
        if (m_oldHandler != SIG_ERR)
            std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool applied() const { return m_applied; }

private:
    rlimit m_before{};
    void (*m_oldHandler)(int) = SIG_ERR;
    bool m_applied = false;
};
#endif

} // namespace files
