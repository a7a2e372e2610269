#pragma once

#include <QString>

#include <functional>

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
QString saveFileName(QWidget *parent, const QString &caption, const QString &filter);
QString openFileName(QWidget *parent, const QString &caption, const QString &filter);

} // namespace dialogs
