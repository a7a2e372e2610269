#pragma once

#include <QString>

// The toolkit's own texts (the standard buttons of message boxes, the file dialogs, the
// context menus of entries and number boxes) in the window's language. The toolkit's
// Chinese translation is looked for in the toolkit's translations folder, then in the
// folder "translations" beside the program (where the Windows package puts it). GUI
// thread only, once the application object exists.
namespace qttranslation {

// Installs the Chinese translation for "cn" and removes it for any other code. False
// when "cn" was asked for and no translation was found: the toolkit's texts stay English.
bool follow(const QString &lan);

// The translation file found, or an empty text.
QString chineseFile();

} // namespace qttranslation
