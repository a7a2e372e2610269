/*
 * Turns text keys into words of the language shown and passes them to a toast or a message box.
 * The methods that take keys look them up through text() and hand the finished words on,
 * showInfo() by way of tell(). setLanguage() keeps two records in step: a string for the GUI
 * thread and an atomic number for workerText().
 */
#include "usernotices.h"

#include "dialogs.h"
#include "languagetool.h"
#include "qttranslation.h"
#include "toasttip.h"

Notices::Notices(QWidget *parent)
    : m_parent(parent)
    , m_toast(std::make_unique<ToastTip>())
{
}

Notices::~Notices() = default;

void Notices::setLanguage(const QString &code)
{
    m_language = code;
    // Any code but "cn" becomes 1, so workers get English text for it, whatever string m_language
    // holds.
    m_workerLanguage = code == QLatin1String("cn") ? 0 : 1;
    qttranslation::follow(code);
}

QString Notices::text(const QString &key) const
{
    return _translate(m_language, key);
}

QString Notices::workerText(const QString &key) const
{
    const QString language = m_workerLanguage.load() == 0 ? QStringLiteral("cn") : QStringLiteral("en");
    return _translate(language, key);
}

void Notices::toast(const QString &kind, const QString &key)
{
    m_toast->showText(kind, text(key));
}

void Notices::toastText(const QString &kind, const QString &text)
{
    m_toast->showText(kind, text);
}

void Notices::toastOutcome(bool ok, const QString &okKey, const QString &failKey)
{
    if (ok)
        toast(QStringLiteral("success"), okKey);
    else
        toast(QStringLiteral("error"), failKey);
}

void Notices::tell(const QString &title, const QString &text)
{
    if (m_silenced)
        return;
    dialogs::information(m_parent, title, text);
}

void Notices::showInfo(const QString &titleKey, const QString &textKey)
{
    tell(text(titleKey), text(textKey));
}

bool Notices::ask(const QString &titleKey, const QString &textKey)
{
    return dialogs::question(m_parent, text(titleKey), text(textKey));
}

void Notices::silence()
{
    m_silenced = true;
    m_toast->silence();
}
