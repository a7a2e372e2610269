#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

// Every modal box and file dialog of the window goes through here, so tests can answer
// them in advance instead of hanging on a dialog.
namespace dialogs {

enum class Kind { Information, Question, SaveFile, OpenFile };

struct Request {
    Kind kind;
    QString title; // the caption of a file dialog
    QString text;  // the file filter of a file dialog
};

// Returns the answer: for a question "yes" or anything else for No; for a file dialog
// the chosen path or an empty text for a cancel; ignored for an information box.
using Responder = std::function<QString(const Request &)>;

// Installs a responder (tests); an empty one restores the real dialogs.
void setResponder(Responder responder);

// An information box with one Yes button.
void information(QWidget *parent, const QString &title, const QString &text);
// A question with Yes and No, No the default; true for Yes.
bool question(QWidget *parent, const QString &title, const QString &text);
// The path to save to. A file name given without any suffix gets `defaultSuffix` (no
// dot), so that what is saved is found again by its type; an existing file is replaced
// only once the user has agreed to it.
QString saveFileName(QWidget *parent, const QString &caption, const QString &filter,
                     const QString &defaultSuffix);
QString openFileName(QWidget *parent, const QString &caption, const QString &filter);

// The rule of the save dialog: `path` with "." and `suffix` added when its file name has
// no suffix at all; an empty path (a cancel) stays empty.
QString withDefaultSuffix(const QString &path, const QString &suffix);

// The box that information() (with `question` false) or question() shows, not yet shown:
// wide enough for its whole title in the title bar.
std::unique_ptr<QMessageBox> messageBox(QWidget *parent, bool question, const QString &title,
                                        const QString &text);
// The width a box needs so that the window's title bar shows `title` whole beside its
// buttons.
int titleBarWidth(const QWidget &box, const QString &title);

} // namespace dialogs
