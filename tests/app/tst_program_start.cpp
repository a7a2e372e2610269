// The real program, started as a user starts it: Qt must say nothing on standard error.
// A warning there is how Qt reports, among others, an application object made on a thread
// other than main()'s, after which application-wide event filters and key handling on
// the window go wrong.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestProgramStart : public QObject
{
    Q_OBJECT
private slots:
    void qtSaysNothingWhileTheWindowIsBuilt();
};

void TestProgramStart::qtSaysNothingWhileTheWindowIsBuilt()
{
    // Several starts: a thread racing the application object does not lose every time.
    for (int start = 0; start < 5; ++start) {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path()); // 0700, as Qt wants it
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));

        // Both streams go to files, as from a desktop launcher: a pipe read by this test
        // would change the program's pace.
        const QString outPath = home.filePath(QStringLiteral("out.txt"));
        const QString errPath = home.filePath(QStringLiteral("err.txt"));
        QProcess program;
        program.setProcessEnvironment(env);
        program.setStandardOutputFile(outPath);
        program.setStandardErrorFile(errPath);
        program.start(QStringLiteral(VEXLO_PROGRAM), QStringList());
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));

        // The window lists its servo widgets as it builds its views, after the
        // application object and the start-up work.
        const auto contents = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QVERIFY(QTest::qWaitFor(
            [&] {
                return contents(outPath).contains("label_d6")
                       || program.state() == QProcess::NotRunning;
            },
            20000));
        QVERIFY2(program.state() == QProcess::Running, contents(errPath).constData());

        program.kill();
        QVERIFY(program.waitForFinished());
        QStringList said;
        for (const QByteArray &line : contents(errPath).split('\n')) {
            // The offscreen platform itself lacks what a desktop has; that is not ours.
            if (!line.trimmed().isEmpty() && !line.startsWith("This plugin does not support"))
                said << QString::fromLocal8Bit(line);
        }
        QVERIFY2(said.isEmpty(), qPrintable(said.join(QLatin1Char('\n'))));
    }
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_program_start.moc"
