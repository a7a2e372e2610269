#pragma once

// What a main window needs before the first one is built: its pictures and both languages.
#include "languagetool.h"
#include "resources.h"

// Loads once per test program; later calls do nothing.
inline void loadWindowResources()
{
    static const bool loaded = [] {
        vexlo::initResources();
        LanguageTool::initLanguage(QStringLiteral("cn"));
        LanguageTool::initLanguage(QStringLiteral("en"));
        return true;
    }();
    Q_UNUSED(loaded);
}
