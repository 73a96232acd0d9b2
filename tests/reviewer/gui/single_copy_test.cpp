// One copy per desktop, with real processes of the window's start-up.
#include "temp_folder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class SingleCopyTest : public QObject {
    Q_OBJECT
    talora::testing::TempFolder runtime;
    talora::testing::TempFolder driveC;

    void start(QProcess& process, const QString& display, const QStringList& arguments = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path().string()));
        env.insert("TALORA_DRIVES", "C=" + QString::fromStdString(driveC.path().string()));
        env.insert("DISPLAY", display);
        env.remove("WAYLAND_DISPLAY");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(STARTUP_PROBE), arguments);
        QVERIFY(process.waitForStarted());
    }

    static bool waitForLine(QProcess& process, const QByteArray& line, QByteArray& seen) {
        for (int i = 0; i < 100 && !seen.contains(line); ++i) {
            process.waitForReadyRead(100);
            seen += process.readAllStandardOutput();
        }
        return seen.contains(line);
    }

private slots:
    void secondCopyIsRefused() {
        QProcess first;
        start(first, ":71");
        QByteArray firstOut;
        QVERIFY2(waitForLine(first, "window shown", firstOut), firstOut.constData());

        QProcess second;
        start(second, ":71.0"); // the same desktop, another screen number
        QVERIFY(second.waitForFinished(10000));
        const QByteArray out = second.readAllStandardOutput();
        QVERIFY2(out.contains("TALOVUE: TALOVUE est déjà chargé en mémoire...\n"), out.constData());
        QVERIFY2(!out.contains("window shown"), out.constData());
        QCOMPARE(second.exitCode(), 1);

        // Another desktop of the same user is not refused.
        QProcess elsewhere;
        start(elsewhere, ":72");
        QByteArray elsewhereOut;
        QVERIFY2(waitForLine(elsewhere, "window shown", elsewhereOut), elsewhereOut.constData());
        elsewhere.kill();
        elsewhere.waitForFinished();

        // The first copy is unaffected.
        QCOMPARE(first.state(), QProcess::Running);
        first.kill(); // a crash: its lock stays behind
        first.waitForFinished();

        QProcess afterCrash;
        start(afterCrash, ":71");
        QByteArray afterOut;
        QVERIFY2(waitForLine(afterCrash, "window shown", afterOut), afterOut.constData());
        afterCrash.kill();
        afterCrash.waitForFinished();
    }

    // A second start with a file, as a double click in the file manager
    // gives it: the copy that runs comes forward with the file; the second
    // start ends at once, without the notice.
    void aSecondStartWithAFileHandsItOver() {
        QProcess first;
        start(first, ":73");
        QByteArray firstOut;
        QVERIFY2(waitForLine(first, "window shown", firstOut), firstOut.constData());

        for (const char* name : {"PERDU.REP", "AUSSI PERDU.QCM"}) {
            QProcess second;
            start(second, ":73", {QStringLiteral("/nulle-part/") + QString::fromUtf8(name)});
            QVERIFY(second.waitForFinished(10000));
            const QByteArray out = second.readAllStandardOutput();
            QVERIFY2(!out.contains("déjà chargé"), out.constData());
            QCOMPARE(second.exitCode(), 0);
            QVERIFY2(waitForLine(first, name, firstOut), firstOut.constData());
        }
        // Without a file, a second start is refused as before.
        QProcess plain;
        start(plain, ":73");
        QVERIFY(plain.waitForFinished(10000));
        QVERIFY(plain.readAllStandardOutput().contains("déjà chargé"));
        QCOMPARE(plain.exitCode(), 1);

        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }
};

QTEST_MAIN(SingleCopyTest)
#include "single_copy_test.moc"
