#pragma once

#include <QString>

#include <atomic>
#include <memory>

class QWidget;
class ToastTip;

// How the window speaks to the user: the toast, the message boxes (through the dialog
// wrapper, so tests can answer them), and the texts of the language shown.
//
// Threads: everything here is the GUI thread's but workerText(), which reads the language
// from an atomic of its own; a worker task hands what it wants shown to the GUI thread.
// Once closing is confirmed (silence()), no box and no toast reaches the desktop: it would
// stand alone there and keep the program from ending.
class Notices
{
public:
    // `parent` is the window the boxes belong to.
    explicit Notices(QWidget *parent);
    ~Notices();
    Notices(const Notices &) = delete;
    Notices &operator=(const Notices &) = delete;

    // "cn" or "en"; Qt's own texts (standard buttons, file dialogs) follow it.
    void setLanguage(const QString &code);
    QString language() const { return m_language; }
    // The text of `key` in the language shown.
    QString text(const QString &key) const;
    // The same, from any thread.
    QString workerText(const QString &key) const;

    ToastTip *toastTip() const { return m_toast.get(); }
    // A toast of `kind` ("success", "error", "info") with the text of `key`.
    void toast(const QString &kind, const QString &key);
    void toastText(const QString &kind, const QString &text);
    void toastOutcome(bool ok, const QString &okKey, const QString &failKey);

    // A box the user must acknowledge.
    void tell(const QString &title, const QString &text);
    void showInfo(const QString &titleKey, const QString &textKey);
    // A question with Yes and No; true for Yes.
    bool ask(const QString &titleKey, const QString &textKey);

    void silence();
    bool silenced() const { return m_silenced; }

private:
    QWidget *m_parent;
    std::unique_ptr<ToastTip> m_toast;
    QString m_language = QStringLiteral("en");
    std::atomic<int> m_workerLanguage{1}; // 0 "cn", 1 "en": the whole of m_language
    bool m_silenced = false;
};
