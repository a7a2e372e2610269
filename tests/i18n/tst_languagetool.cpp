/*
 * Checks the two-way lookup between text keys and their Chinese or English texts, and the parser
 * that fills such tables. The tables are static state of LanguageTool, so init() sets small known
 * ones again before each test function and data row. Lookups then go through _translate() from key
 * to text and _getLanKey() from text to key. Tests that set or load other tables can therefore run
 * in any order.
 */
#include "languagetool.h"

#include "diag.h"

#include <QtTest>

class TestLanguageTool : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void translate_data();
    void translate();
    void keyByText_data();
    void keyByText();
    void orderIsTheFilesOrder();
    void brokenFilesGiveEmptyTables_data();
    void brokenFilesGiveEmptyTables();
    void shippedFilesLoad();
};

void TestLanguageTool::init()
{
    diag::silence();
    // "a" and "b" share a Chinese text, "c" and "d" an English one.
    LanguageTool::setTable(QStringLiteral("cn"), {{"a", "同"}, {"b", "同"}, {"c", "丙"}, {"d", "丁"}});
    LanguageTool::setTable(QStringLiteral("en"), {{"a", "A"}, {"b", "B"}, {"c", "Same"}, {"d", "Same"}});
}

void TestLanguageTool::translate_data()
{
    QTest::addColumn<QString>("lan");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("cn") << "cn" << "c" << "丙";
    QTest::newRow("en") << "en" << "b" << "B";
    QTest::newRow("missing key") << "en" << "zzz" << "";
    // Both failing lookups expect empty text; QCOMPARE treats a null and an empty QString as
    // equal, so these rows accept either.
    QTest::newRow("unknown language") << "de" << "a" << "";
}

void TestLanguageTool::translate()
{
    QFETCH(QString, lan);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QCOMPARE(_translate(lan, key), text);
}

void TestLanguageTool::keyByText_data()
{
    QTest::addColumn<QString>("lan");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    // Switching to English searches the Chinese table, and the other way round.
    QTest::newRow("to en, first key wins") << "en" << "同" << "a";
    QTest::newRow("to cn, first key wins") << "cn" << "Same" << "c";
    QTest::newRow("to en, exact text only") << "en" << "同 " << QString();
    QTest::newRow("to cn, case counts") << "cn" << "same" << QString();
    QTest::newRow("other code searches cn") << "xx" << "丁" << "d";
    // No table entry has an empty text, so this search must end without a key.
    QTest::newRow("empty text") << "en" << "" << QString();
}

void TestLanguageTool::keyByText()
{
    QFETCH(QString, lan);
    QFETCH(QString, text);
    QFETCH(QString, key);
    const QString found = _getLanKey(lan, text);
    // A null QString equals an empty one, so the comparison of values alone would let an empty key
    // pass for "not found".
    QCOMPARE(found.isNull(), key.isNull());
    QCOMPARE(found, key);
}

void TestLanguageTool::orderIsTheFilesOrder()
{
    OrderedTable table;
    QString error;
    // Sorted keys would make "a_second" win; the file's order makes "z_first" win.
    QVERIFY(parseOrderedStringObject(R"({"z_first": "X", "a_second": "X", "n": 5, "esc": "\u00e9\"q"})",
                                     &table, &error));
    // Four members go in and three come out: "n" holds a number and is left out, which puts "esc"
    // at index 2.
    QCOMPARE(table.size(), 3);
    QCOMPARE(table[0].first, QStringLiteral("z_first"));
    QCOMPARE(table[2].second, QStringLiteral("é\"q"));
    LanguageTool::setTable(QStringLiteral("cn"), table);
    QCOMPARE(_getLanKey(QStringLiteral("en"), QStringLiteral("X")), QStringLiteral("z_first"));
}

void TestLanguageTool::brokenFilesGiveEmptyTables_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("{\"a\": ");
    // This is valid JSON, but its top level is not an object, so it must fail as well.
    QTest::newRow("a list") << QByteArray("[\"a\", \"b\"]");
}

void TestLanguageTool::brokenFilesGiveEmptyTables()
{
    QFETCH(QByteArray, content);
    // The table starts with an entry so that the check for emptiness proves that a failed parse
    // clears old content.
    OrderedTable table{{"left", "over"}};
    QString error;
    QVERIFY(!parseOrderedStringObject(content, &table, &error));
    QVERIFY(table.isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestLanguageTool::shippedFilesLoad()
{
    LanguageTool::initLanguage(QStringLiteral("cn"));
    LanguageTool::initLanguage(QStringLiteral("en"));
    // init() sets no "loop" key, so this text can only come from the loaded table.
    QCOMPARE(_translate(QStringLiteral("cn"), QStringLiteral("loop")), QStringLiteral("循环"));
    QVERIFY(!_translate(QStringLiteral("en"), QStringLiteral("quit_confirm")).isEmpty());
}

QTEST_GUILESS_MAIN(TestLanguageTool)
#include "tst_languagetool.moc"
