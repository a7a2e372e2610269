#pragma once

#include "orderedjson.h"

#include <QHash>
#include <QString>

// Every text the window shows, in Chinese ("cn") and English ("en"), kept out of the code
// in language/*.json so a translator can edit them without a build. Both tables are
// filled before any thread starts and never change afterwards, which is why the worker
// may look texts up without a lock.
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

    // Undoes a lookup for a language switch: `lan` is the language being switched to, and
    // a widget still shows its text in the one being left, so that is the table searched.
    // Several keys may share a text; the first in the file wins so that a switch is
    // repeatable. Empty when the text was never one of ours (a user's entry).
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
