// The form's default texts against the two language files: a language switch finds the
// key of a widget's text in the table being left, so every text that should change must be
// found there, come back unchanged from English, and texts that must stay (numbers,
// pictures) must be found nowhere.

#include "languagetool.h"
#include "orderedjson.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <QtTest>

#include <vector>

namespace {

// The form is read as plain XML, so no window is built: FormReader gathers the texts the widgets
// start with, and the tests hold them against the Chinese and English tables. initTestCase comes
// first, since it fills m_form and hands both tables to LanguageTool, and the data functions then
// build their rows from m_form. switchedText stands in for one language switch and is shared by
// the round trip, the texts that must stay and the direction letters. The remaining tests check
// the tables themselves: value types, equal key sets, needed keys and English texts that lead back
// to one Chinese text.
const QString kSourceDir = QStringLiteral(VEXLO_SOURCE_DIR);

// One element with its whole subtree. The stream reader only moves forward, while the form has to
// be walked twice: a .ui file lists its custom classes after the widgets that use them.
// std::vector may hold the still incomplete XmlNode here, which the standard allows since C++17.
struct XmlNode
{
    QString name;
    QXmlStreamAttributes attributes;
    // Character data directly under this element, joined over all runs. For an element with
    // children this includes the blanks between them, so it is meaningful for leaves such as
    // "string" and "class".
    QString text;
    std::vector<XmlNode> children;

    QString attribute(const QString &n) const { return attributes.value(n).toString(); }
    // Gives the first direct child of that name, or nullptr. The pointer leads into this node's
    // vector, so it lives no longer than the node.
    const XmlNode *child(const QString &n) const
    {
        for (const XmlNode &c : children)
            if (c.name == n)
                return &c;
        return nullptr;
    }
};

// Reads the element the reader stands on, with everything below it.
XmlNode readElement(QXmlStreamReader &reader)
{
    XmlNode node;
    // Name and attributes must be taken before the first readNext(), which moves the reader off
    // the start tag. Each nested call consumes its own end tag, so an end tag met in this loop
    // closes this very node.
    node.name = reader.name().toString();
    node.attributes = reader.attributes();
    // Invalid also comes after a parse error, and it comes again on the next call, so a broken
    // file unwinds all levels. The result is then a partial tree, and the caller has to ask
    // hasError().
    while (reader.readNext() != QXmlStreamReader::Invalid) {
        if (reader.isStartElement())
            node.children.push_back(readElement(reader));
        else if (reader.isCharacters())
            node.text += reader.text();
        else if (reader.isEndElement())
            break;
    }
    return node;
}

struct WidgetText
{
    QString objectName;
    QString text;
};

// What the generated form shows before any switch, as uic would build it.
struct FormTexts
{
    QVector<WidgetText> buttonsAndLabels; // every QPushButton and QLabel, promoted ones too
    // In document order, so index 0 is the title met first in the form.
    QStringList tabTitles;
    // One entry per column, empty for a column without text, so that an index here is the column's
    // number.
    QStringList headers;
    // Stays empty if no check box named checkBox is met; textsSetByKeyMatchTheForm fails on that.
    QString loopBox;
    QStringList legend; // the labels of enWidget
};

// Looks at direct children alone, so a nested widget's text is never taken for its parent's. The
// element is "property" for the widget's own values and "attribute" for those meant for its
// container, such as a tab's title. A missing entry and one without a string child both give an
// empty text.
QString stringProperty(const XmlNode &widget, const QString &property, const QString &element)
{
    for (const XmlNode &c : widget.children) {
        if (c.name == element && c.attribute(QStringLiteral("name")) == property) {
            const XmlNode *s = c.child(QStringLiteral("string"));
            return s ? s->text : QString();
        }
    }
    return QString();
}

// Two passes over one tree: first the custom classes into m_extends, then the widgets, whose
// classes are resolved through it. Texts are appended to the caller's FormTexts and nothing is
// cleared, so reading twice into the same one would double the lists.
class FormReader
{
public:
    // On false, *error is set and *out is untouched, because visit() starts after the whole file
    // has parsed. A form that lacks an expected widget is no error here; the caller checks the
    // counts.
    bool read(const QString &path, FormTexts *out, QString *error)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.errorString();
            return false;
        }
        QXmlStreamReader reader(&file);
        if (!reader.readNextStartElement()) {
            *error = reader.errorString();
            return false;
        }
        const XmlNode ui = readElement(reader);
        // Without this check a file cut off halfway would pass as a form with fewer widgets.
        if (reader.hasError()) {
            *error = reader.errorString();
            return false;
        }
        if (const XmlNode *custom = ui.child(QStringLiteral("customwidgets"))) {
            for (const XmlNode &c : custom->children) {
                const XmlNode *cls = c.child(QStringLiteral("class"));
                const XmlNode *base = c.child(QStringLiteral("extends"));
                if (cls && base)
                    m_extends.insert(cls->text, base->text);
            }
        }
        m_out = out;
        visit(ui, QString());
        return true;
    }

private:
    // Follows the "extends" entries up to a class that has none. If A extends B and B extends
    // QPushButton, A takes two steps to QPushButton; a class not listed comes back as it is.
    QString standardClass(QString cls) const
    {
        // The limit of 16 steps ends the loop even if two classes name each other as base.
        for (int depth = 0; m_extends.contains(cls) && depth < 16; ++depth)
            cls = m_extends.value(cls);
        return cls;
    }

    // Goes depth first, a node before its children, which gives the lists their document order.
    // enclosingWidget is the name of the nearest widget above; layouts and items pass it on
    // unchanged, so a label inside a layout of enWidget still counts as enWidget's.
    void visit(const XmlNode &node, const QString &enclosingWidget)
    {
        QString owner = enclosingWidget;
        if (node.name == QLatin1String("widget")) {
            const QString cls = standardClass(node.attribute(QStringLiteral("class")));
            const QString name = node.attribute(QStringLiteral("name"));
            const QString text = stringProperty(node, QStringLiteral("text"), QStringLiteral("property"));
            if (cls == QLatin1String("QPushButton") || cls == QLatin1String("QLabel")) {
                m_out->buttonsAndLabels.append({name, text});
                if (cls == QLatin1String("QLabel") && enclosingWidget == QLatin1String("enWidget"))
                    m_out->legend << text;
            }
            if (cls == QLatin1String("QCheckBox") && name == QLatin1String("checkBox"))
                m_out->loopBox = text;
            if (cls == QLatin1String("QTableWidget") && name == QLatin1String("tableWidget")) {
                for (const XmlNode &c : node.children)
                    if (c.name == QLatin1String("column"))
                        m_out->headers << stringProperty(c, QStringLiteral("text"), QStringLiteral("property"));
            }
            // The attribute is looked for before its text is taken, since stringProperty cannot
            // tell a missing title from an empty one and would add an empty entry for widgets that
            // are no tabs.
            for (const XmlNode &c : node.children)
                if (c.name == QLatin1String("attribute") && c.attribute(QStringLiteral("name")) == QLatin1String("title"))
                    m_out->tabTitles << stringProperty(node, QStringLiteral("title"), QStringLiteral("attribute"));
            // Set after the checks above, which need the parent's name; from here on the children
            // belong to this widget.
            owner = name;
        }
        for (const XmlNode &c : node.children)
            visit(c, owner);
    }

    QHash<QString, QString> m_extends;
    FormTexts *m_out = nullptr;
};

// True for "500", false for "-5", "1.500s" and the empty text, so callers test for emptiness
// separately.
bool isWholeNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

QString languageFile(const QString &lan)
{
    return kSourceDir + QStringLiteral("/language/") + lan + QStringLiteral(".json");
}

// What the window shows after switching to `lan` from the other language.
QString switchedText(const QString &lan, const QString &text)
{
    // _getLanKey takes the language being entered and searches the other one's texts: with "en" it
    // finds the key of a Chinese text. An empty key means the text is in no entry, and the widget
    // keeps it.
    const QString key = _getLanKey(lan, text);
    return key.isEmpty() ? text : _translate(lan, key);
}

} // namespace

class TestFormTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void filesHoldTextsOnly_data();
    void filesHoldTextsOnly();
    void bothFilesHaveTheSameKeys();
    void requiredKeys_data();
    void requiredKeys();
    void serialErrorTipTakesOnePlaceholder_data();
    void serialErrorTipTakesOnePlaceholder();

    void relabelledTextSurvivesRoundTrip_data();
    void relabelledTextSurvivesRoundTrip();
    void textWithoutWordsStays_data();
    void textWithoutWordsStays();
    void textsSetByKeyMatchTheForm_data();
    void textsSetByKeyMatchTheForm();
    void englishTextsAreDistinct();
    void directionLettersAreInTheLegend_data();
    void directionLettersAreInTheLegend();

private:
    // Written by initTestCase alone. The _data functions can rely on it because Qt Test calls them
    // after initTestCase.
    FormTexts m_form;
};

void TestFormTexts::initTestCase()
{
    QString error;
    QVERIFY2(FormReader().read(kSourceDir + QStringLiteral("/src/ui/vexlo.ui"), &m_form, &error),
             qPrintable(error));
    // Guards the rows built later: a form read incompletely would give short lists, and tests with
    // few or no rows would pass without having checked much.
    QCOMPARE(m_form.tabTitles.size(), 2);
    QCOMPARE(m_form.headers.size(), 9);
    QCOMPARE(m_form.legend.size(), 6);

    // The blanks that pad the total's label are part of its text and of its key's text.
    bool paddedTotalFound = false;
    // A colon and three blanks must have survived the XML reading; with the blanks trimmed, the
    // label's text would no longer equal the text in the table.
    for (const WidgetText &w : qAsConst(m_form.buttonsAndLabels))
        paddedTotalFound = paddedTotalFound
            || (w.objectName == QLatin1String("label_time_2") && w.text.endsWith(QLatin1String(":   ")));
    QVERIFY(paddedTotalFound);

    for (const QString &lan : {QStringLiteral("cn"), QStringLiteral("en")}) {
        QFile file(languageFile(lan));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // A new table for each language, so that no entry of "cn" can end up in "en".
        OrderedTable table;
        QVERIFY2(parseOrderedStringObject(file.readAll(), &table, &error), qPrintable(error));
        LanguageTool::setTable(lan, table);
    }
}

void TestFormTexts::filesHoldTextsOnly_data()
{
    QTest::addColumn<QString>("lan");
    QTest::newRow("cn") << QStringLiteral("cn");
    QTest::newRow("en") << QStringLiteral("en");
}

// Parses the file again with QJsonDocument instead of using the tables already loaded, because the
// type of each value has to be seen.
void TestFormTexts::filesHoldTextsOnly()
{
    QFETCH(QString, lan);
    QFile file(languageFile(lan));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));
    QVERIFY(doc.isObject());
    const QJsonObject object = doc.object();
    // An empty object would let the loop below pass without checking anything.
    QVERIFY(!object.isEmpty());
    for (auto it = object.begin(); it != object.end(); ++it) {
        QVERIFY2(it.value().isString(), qPrintable(it.key()));
        // An empty text would be found for every picture label and every button without text.
        QVERIFY2(!it.value().toString().isEmpty(), qPrintable(it.key()));
    }
}

// A switch takes the key from one table and looks it up in the other, so a key present on one side
// only would break it. Both differences are formed, and the failure message names the keys
// concerned.
void TestFormTexts::bothFilesHaveTheSameKeys()
{
    QSet<QString> cn, en;
    for (const auto &m : LanguageTool::table(QStringLiteral("cn")))
        cn << m.first;
    for (const auto &m : LanguageTool::table(QStringLiteral("en")))
        en << m.first;
    const QStringList onlyCn = (cn - en).values();
    const QStringList onlyEn = (en - cn).values();
    QVERIFY2(onlyCn.isEmpty(), qPrintable(QStringLiteral("only in cn: ") + onlyCn.join(QLatin1String(", "))));
    QVERIFY2(onlyEn.isEmpty(), qPrintable(QStringLiteral("only in en: ") + onlyEn.join(QLatin1String(", "))));
}

void TestFormTexts::requiredKeys_data()
{
    QTest::addColumn<QString>("key");
    // Keys are matched letter for letter, so spellings such as serial_erro have to stay as they
    // are in the language files.
    const char *keys[] = {
        "ask", "quit_confirm", "loop", "normal", "coordinate", "number", "duration",
        "serial_erro", "serial_erro_tip", "disconnect", "tip", "app_mode_tip",
        "read_offset_ok", "read_offset_error", "download_offset_ok", "download_offset_error",
        "connect_first", "delete_tip", "delete_confirm", "open_file", "integrate_file",
        "save_file", "add_action_first", "choose_path_save", "save_file_success", "do_fail",
        "download", "download_add_first", "download_success", "download_fail",
        "delete_all_file_success", "delete_file_fail", "runonline", "runonline_stop",
        "disconnect_to_stop", "runonline_over", "file_load_fail", "download_too_long",
    };
    for (const char *key : keys)
        QTest::newRow(key) << QString::fromLatin1(key);
}

// Complements bothFilesHaveTheSameKeys, which would not notice a key that is absent from both
// files.
void TestFormTexts::requiredKeys()
{
    QFETCH(QString, key);
    QVERIFY2(!_translate(QStringLiteral("cn"), key).isEmpty(), "missing in cn.json");
    QVERIFY2(!_translate(QStringLiteral("en"), key).isEmpty(), "missing in en.json");
}

void TestFormTexts::serialErrorTipTakesOnePlaceholder_data()
{
    filesHoldTextsOnly_data();
}

// Exactly one "{}" is wanted in each language; none and two both fail.
void TestFormTexts::serialErrorTipTakesOnePlaceholder()
{
    QFETCH(QString, lan);
    const QString tip = _translate(lan, QStringLiteral("serial_erro_tip"));
    QCOMPARE(tip.count(QStringLiteral("{}")), 1);
}

// Takes the buttons and labels with words. Those with an empty text or a whole number go to
// textWithoutWordsStays_data, so each widget falls under one of the two tests.
void TestFormTexts::relabelledTextSurvivesRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    for (const WidgetText &w : qAsConst(m_form.buttonsAndLabels))
        if (!w.text.isEmpty() && !isWholeNumber(w.text))
            QTest::newRow(qPrintable(w.objectName)) << w.text;
    // The direction pad makes its five buttons itself; the switch re-labels them too.
    for (const char *padText : {"复位", "Y+", "Y-", "X-", "X+"})
        QTest::addRow("controlXYZ %s", padText) << QString::fromUtf8(padText);
}

// Goes from the form's text to its key, from the key to the English text, and back through the
// English table. For "复位" the last step must give "复位" again; it would give something else if an
// earlier key had the same English text but another Chinese one.
void TestFormTexts::relabelledTextSurvivesRoundTrip()
{
    QFETCH(QString, text);
    const QString key = _getLanKey(QStringLiteral("en"), text);
    QVERIFY2(!key.isEmpty(), "no Chinese text equals the form's text");
    const QString english = _translate(QStringLiteral("en"), key);
    QVERIFY2(!english.isEmpty(), qPrintable(key));
    QCOMPARE(switchedText(QStringLiteral("cn"), english), text);
}

void TestFormTexts::textWithoutWordsStays_data()
{
    QTest::addColumn<QString>("text");
    for (const WidgetText &w : qAsConst(m_form.buttonsAndLabels))
        if (w.text.isEmpty() || isWholeNumber(w.text))
            QTest::newRow(qPrintable(w.objectName)) << w.text;
    // Numbers that these labels come to show at run time.
    for (const char *shown : {"-5", "100", "-100", "1.500s", "0.000s"})
        QTest::addRow("shown %s", shown) << QString::fromLatin1(shown);
}

// Tried in both directions, since a number that equals an entry of either table would be replaced
// on one of the two switches.
void TestFormTexts::textWithoutWordsStays()
{
    QFETCH(QString, text);
    QCOMPARE(switchedText(QStringLiteral("en"), text), text);
    QCOMPARE(switchedText(QStringLiteral("cn"), text), text);
}

void TestFormTexts::textsSetByKeyMatchTheForm_data()
{
    QTest::addColumn<QString>("formText");
    QTest::addColumn<QString>("key");
    // value() gives an empty text for a missing index where at() would assert, so a short list
    // ends as a plain failure of the isEmpty() check.
    QTest::newRow("tab 0") << m_form.tabTitles.value(0) << QStringLiteral("normal");
    QTest::newRow("tab 1") << m_form.tabTitles.value(1) << QStringLiteral("coordinate");
    QTest::newRow("header 1") << m_form.headers.value(1) << QStringLiteral("number");
    QTest::newRow("header 2") << m_form.headers.value(2) << QStringLiteral("duration");
    QTest::newRow("loop box") << m_form.loopBox << QStringLiteral("loop");
}

void TestFormTexts::textsSetByKeyMatchTheForm()
{
    QFETCH(QString, formText);
    QFETCH(QString, key);
    QVERIFY(!formText.isEmpty());
    // Set by key on every switch, so Chinese must read as the form does before any switch.
    QCOMPARE(_translate(QStringLiteral("cn"), key), formText);
}

void TestFormTexts::englishTextsAreDistinct()
{
    // Two keys with different Chinese texts but one English text would both come back from
    // English with the Chinese text of the first of them.
    QHash<QString, QPair<QString, QString>> byEnglish; // English text -> (key, Chinese text)
    // Walks the Chinese table in its own order and looks up the English text of each key.
    for (const auto &m : LanguageTool::table(QStringLiteral("cn"))) {
        const QString english = _translate(QStringLiteral("en"), m.first);
        const auto seen = byEnglish.constFind(english);
        if (seen != byEnglish.constEnd()) {
            // Two keys may share an English text if their Chinese texts are equal too: whichever
            // key is found, the same words come back.
            QVERIFY2(seen->second == m.second,
                     qPrintable(QStringLiteral("%1 and %2 share the English text \"%3\"")
                                    .arg(seen->first, m.first, english)));
        } else {
            byEnglish.insert(english, {m.first, m.second});
        }
    }
}

void TestFormTexts::directionLettersAreInTheLegend_data()
{
    QTest::addColumn<QString>("text");
    for (const WidgetText &w : qAsConst(m_form.buttonsAndLabels))
        if (w.objectName.startsWith(QLatin1String("label_servo")))
            QTest::newRow(qPrintable(w.objectName)) << w.text;
}

// Switches the label to English and looks for a legend line that begins with that letter and a
// colon; a label that turns into "X" would need a line starting with "X:". The legend is used as
// the form holds it, before any switch.
void TestFormTexts::directionLettersAreInTheLegend()
{
    QFETCH(QString, text);
    const QString letter = switchedText(QStringLiteral("en"), text);
    // Checked first, because an empty text would leave a bare colon to search for.
    QCOMPARE(letter.size(), 1);
    bool explained = false;
    for (const QString &line : qAsConst(m_form.legend))
        explained = explained || line.startsWith(letter + QLatin1Char(':'));
    QVERIFY2(explained, qPrintable(letter));
}

// No widget is created, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestFormTexts)
#include "tst_formtexts.moc"
