#pragma once

#include "orderedjson.h"

#include <QHash>
#include <QString>

// The two text tables, "cn" and "en", loaded once at start-up from
// language/cn.json and language/en.json under the resource folder, and read-only
// afterwards (so any thread may look texts up without a lock).
class LanguageTool
{
public:
    LanguageTool() = delete;

    // The resource folder joined with `relativePath`: the installed data folder when the
    // program runs installed, else the build's folder next to the executable when it
    // holds the language files, else the current working directory.
    static QString resource_path(const QString &relativePath);

    // Loads the table of `lan` from "language/<lan>.json"; a missing or broken file gives
    // an empty table (the failure goes to the diagnostic output).
    static void initLanguage(const QString &lan);

    // The text of `key` in `lan`; empty when absent or for an unknown language.
    static QString getTranslateStr(const QString &lan, const QString &key);

    // The first key, in file order, whose text in the *other* language equals `text`:
    // for "cn" the English table is searched, for any other code the Chinese one.
    // Empty when none matches.
    static QString findKeyByStr(const QString &lan, const QString &text);

    // Replaces a table directly (tests).
    static void setTable(const QString &lan, const OrderedTable &table);
    static const OrderedTable &table(const QString &lan);

private:
    struct Table {
        OrderedTable members;
        QHash<QString, QString> byKey;
        QHash<QString, QString> firstKeyByText;
    };
    static Table &tableFor(const QString &lan);
    static void index(Table &t);
};

// The window's names for the two lookups.
inline QString _translate(const QString &lan, const QString &key)
{
    return LanguageTool::getTranslateStr(lan, key);
}
inline QString _getLanKey(const QString &lan, const QString &text)
{
    return LanguageTool::findKeyByStr(lan, text);
}
