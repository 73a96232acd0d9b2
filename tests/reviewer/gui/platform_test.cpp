// The platform stand-ins the window relies on: the desktop's lock and the
// free resources.
#include "file_hand_over.h"
#include "free_resources.h"
#include "single_instance.h"
#include "temp_folder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace talora;

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void displayKeys_data() {
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("key");
        QTest::newRow("X display") << ""
                                   << ":0"
                                   << ":0";
        // Screens 0 and 2 of display 1 belong to one desktop, so the part after the dot must not
        // give a second key.
        QTest::newRow("screen number dropped") << ""
                                               << ":1.2"
                                               << ":1";
        QTest::newRow("remote host") << ""
                                     << "poste12:10.0"
                                     << "poste12:10";
        // With both variables set the Wayland name alone makes the key; ":0" leaves no trace in
        // it.
        QTest::newRow("wayland first") << "wayland-0"
                                       << ":0"
                                       << "wayland-0";
        // With neither variable set the key is still a word, so the lock name built from it has no
        // empty part.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "none";
        QTest::newRow("odd characters") << ""
                                        << "a/b:0"
                                        << "a_b:0";
    }
    void displayKeys() {
        QFETCH(QString, wayland);
        QFETCH(QString, display);
        QFETCH(QString, key);
        // ":" is kept, "/" never reaches the file name.
        QString expected = key;
        // The rows keep the colon so that they read like display names; the key itself has "_"
        // there. ":1.2" has ":1" in its row and must come out as "_1", and "a/b:0" as "a_b_0".
        expected.replace(QLatin1Char(':'), QLatin1Char('_'));
        QCOMPARE(QString::fromStdString(displayKey(wayland.toStdString(), display.toStdString())),
                 expected);
    }

    void lockName() {
        QCOMPARE(instanceLockName("talovue", 1000, "_0"),
                 QStringLiteral("talovue-1000-_0.instance"));
    }

    void oneHolderPerLock() {
        testing::TempFolder folder;
        const QString path =
            QDir(QString::fromStdString(folder.path().string())).filePath("t.lock");
        {
            SingleInstance first(path);
            QVERIFY(first.held());
            QVERIFY(!first.anotherCopyRuns());
            SingleInstance second(path);
            QVERIFY(second.anotherCopyRuns());
            QVERIFY(QFile::exists(path));
        }
        // A copy that ends leaves no lock file behind.
        QVERIFY(!QFile::exists(path));
        SingleInstance again(path); // released with the first copy
        QVERIFY(!again.anotherCopyRuns());
    }

    // A copy killed outright leaves no stale lock: the next copy starts at
    // once, without waiting or asking.
    void aKilledCopyLeavesTheLockFree() {
        testing::TempFolder folder;
        const QString path =
            QDir(QString::fromStdString(folder.path().string())).filePath("t.lock");
        // The child sends one byte through this pipe once it has tried the lock, so the parent
        // never looks too early.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            SingleInstance held(path);
            const char answer = held.held() ? 'y' : 'n';
            [[maybe_unused]] const auto written = ::write(ready[1], &answer, 1);
            // The child must not return from here, or it would run the remaining tests a second
            // time. The loop is there because pause() comes back after a handled signal.
            for (;;) {
                ::pause();
            }
        }
        ::close(ready[1]);
        char answer = 0;
        // Blocks until the child has answered. As the parent closed its own write end, a child
        // that died early gives 0 here instead of a wait without end.
        QCOMPARE(::read(ready[0], &answer, 1), ssize_t{1});
        ::close(ready[0]);
        QCOMPARE(answer, 'y');
        {
            // Gone again at the end of the block, before the kill, so it cannot stand in the way
            // of the copy started afterwards.
            SingleInstance second(path);
            QVERIFY(second.anotherCopyRuns());
        }
        ::kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child makes sure the kernel has closed its files, and so dropped its
        // lock, before the next copy tries.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(QFile::exists(path)); // the file stays, only its lock went
        SingleInstance next(path);
        QVERIFY(next.held());
        QVERIFY(!next.anotherCopyRuns());
    }

    // A later start hands its file to the copy that runs: every byte of the
    // path arrives, in the order the starts came; a message cut short or too
    // long gives nothing and the channel goes on.
    void filesAreHandedOverWhole() {
        testing::TempFolder folder;
        const QString lock =
            QDir(QString::fromStdString(folder.path().string())).filePath("t.instance");
        const QString socket = handOverSocketPath(lock);
        // ".instance" is nine characters long, so "t.instance" becomes "t.socket" in the same
        // folder.
        QCOMPARE(socket, lock.chopped(9) + ".socket");
        QVERIFY(!handOverFile(socket, "/c/A.REP", 200)); // nobody listens yet
        // Binding a Unix socket fails when the name exists, so listening() can be true below only
        // if this leftover was cleared away.
        folder.write("t.socket", "left by a copy that crashed");

        std::vector<std::string> received;
        FileHandOver handOver(socket, [&](const std::string& path) { received.push_back(path); });
        QVERIFY(handOver.listening());
        // The second path holds bytes that are not valid UTF-8 and a line break, so converting it
        // to text or splitting at lines would damage it. The third is over 5000 bytes, to test a
        // long message.
        const std::vector<std::string> paths = {"/c/TALORA/BRUNO.REP",
                                                "/home/élève/classe 2/\xE9t\xE9\nA.QCM",
                                                "/c/" + std::string(5000, 'x') + ".REP"};
        std::vector<bool> taken;
        // The starts run on a thread of their own because the main thread has to keep its event
        // loop turning in the wait below. The vector of results is read only after join().
        std::thread starts([&] {
            // Half a message, then gone: nothing is taken from it.
            const int cut = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // Zeroed first, because the copy below brings no terminating null with it.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(socket);
            std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
            if (::connect(cut, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                [[maybe_unused]] const auto sent = ::write(cut, "/c/HALF", 7);
            }
            ::close(cut);
            for (const auto& path : paths) {
                taken.push_back(handOverFile(socket, path));
            }
            // 71680 bytes, over the limit: this is the false at the end of the expected results.
            // The cut message adds no entry there, since it does not go through handOverFile.
            taken.push_back(handOverFile(socket, std::string(70 * 1024, 'y')));
        });
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), paths.size(), 10000);
        starts.join();
        QCOMPARE(received, paths);
        QCOMPARE(taken, (std::vector<bool>{true, true, true, false}));
        // The length is given so that the null byte stays inside the string; no Unix path can
        // contain one, and it is refused.
        QVERIFY(!handOverFile(socket, std::string("a\0b", 3)));
    }

    void noSocketWhereNoneCanBeMade() {
        // 205 characters, more than the address of a Unix socket can hold (108 bytes on Linux).
        // Both ends must report failure, and an empty lock path gives an empty socket path.
        const QString tooLong = QStringLiteral("/tmp/") + QString(200, QLatin1Char('l'));
        FileHandOver handOver(tooLong, [](const std::string&) {});
        QVERIFY(!handOver.listening());
        QVERIFY(!handOverFile(tooLong, "/c/A.REP", 100));
        QCOMPARE(handOverSocketPath(QString()), QString());
    }

    // No file can be made under /proc, so the lock is not held, yet no other copy is reported
    // either. Callers must keep the two answers apart: "not held" alone is no reason to refuse a
    // start.
    void unusableFolderDoesNotLockTheUserOut() {
        SingleInstance nowhere(QStringLiteral("/proc/no-such-folder/t.lock"));
        QVERIFY(!nowhere.held());
        QVERIFY(!nowhere.anotherCopyRuns());
    }

    // Without XDG_RUNTIME_DIR the lock lives in a folder only the user owns:
    // another local user cannot keep a teacher out with a lock file of his.
    void lockFolderWithoutARuntimeFolderIsTheUsersOwn() {
        testing::TempFolder tmp;
        const QString shared = QString::fromStdString(tmp.path().string());
        const unsigned me = static_cast<unsigned>(::getuid());
        const QString mine = shared + QStringLiteral("/talora-") + QString::number(me);
        QCOMPARE(privateLockFolder(shared, me), mine); // made
        struct stat info {};
        QCOMPARE(::stat(mine.toLocal8Bit().constData(), &info), 0);
        // The mask drops the file type bits; 0700 leaves access to the owner alone.
        QCOMPARE(info.st_mode & 0777, 0700u);
        ::chmod(mine.toLocal8Bit().constData(), 0777); // opened by mistake: shut again
        QCOMPARE(privateLockFolder(shared, me), mine);
        QCOMPARE(::stat(mine.toLocal8Bit().constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);

        // What another user put under the name beforehand is not used: a
        // folder that user "other" does not own, a link, a file.
        const unsigned other = me == 4242 ? 4243 : 4242;
        QVERIFY(QDir().mkdir(shared + QStringLiteral("/talora-") + QString::number(other)));
        QCOMPARE(privateLockFolder(shared, other), QString());
        const QString linked = shared + QStringLiteral("/talora-") + QString::number(me + 1);
        QCOMPARE(::symlink(mine.toLocal8Bit().constData(), linked.toLocal8Bit().constData()), 0);
        QCOMPARE(privateLockFolder(shared, me + 1), QString());
        tmp.write("talora-" + std::to_string(me + 2), "x");
        QCOMPARE(privateLockFolder(shared, me + 2), QString());

        // No folder to trust: no lock, the program runs.
        SingleInstance none{QString()};
        QVERIFY(!none.held());
        QVERIFY(!none.anotherCopyRuns());

        // With the variable gone the lock folder falls back to the private one under the temp
        // folder. The two calls compared next must agree, so a folder that is already there is
        // accepted.
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(runtimeFolder(), privateLockFolder(QDir::tempPath(), me));
    }

    // A runtime folder named by the environment is used only when it is the
    // user's own and shut to the others' writes; otherwise the lock and the
    // socket go to the user's own folder of the temporary folder.
    void runtimeFolderOfAnotherUserOrOpenToAllIsNotUsed() {
        testing::TempFolder tmp;
        const QString shared = QString::fromStdString(tmp.path().string());
        const unsigned me = static_cast<unsigned>(::getuid());
        const QString fallback = shared + QStringLiteral("/talora-") + QString::number(me);
        const auto folder = [&](const char* name, mode_t mode) {
            const std::string path = tmp.path().string() + "/" + name;
            ::mkdir(path.c_str(), 0700);
            ::chmod(path.c_str(), mode);
            return path;
        };
        const std::string linkToOwn = tmp.path().string() + "/lien";
        QCOMPARE(::symlink(folder("propre", 0700).c_str(), linkToOwn.c_str()), 0);
        const struct {
            std::string given;
            bool used;
        } cases[] = {
            {folder("propre", 0700), true},
            {folder("lisible", 0755), true},
            {folder("ouvert", 0777), false},         // anyone may write there
            {folder("groupe", 0770), false},         // the group may write there
            {folder("partage", 01777), false},       // as /tmp is
            {linkToOwn, false},                      // a link, whatever it leads to
            {tmp.path().string() + "/nulle", false}, // missing
            {tmp.write("fichier", "x"), false},      // no folder
            {"", false},
        };
        for (const auto& c : cases) {
            const QString got = runtimeFolderOf(c.given, shared, me);
            QCOMPARE(got, c.used ? QString::fromStdString(c.given) : fallback);
        }
        // Another user's folder, though shut to everyone else.
        if (me == 0) {
            const std::string others = folder("autre", 0700);
            QCOMPARE(::chown(others.c_str(), 4242, 4242), 0);
            QCOMPARE(runtimeFolderOf(others, shared, me), fallback);
        }
        QVERIFY(!ownRuntimeFolder(QString::fromStdString(folder("propre", 0700)), me + 1));

        // The desktop's lock follows.
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", folder("ouvert", 0777).c_str());
        QCOMPARE(runtimeFolder(), privateLockFolder(QDir::tempPath(), me));
        const auto lock = SingleInstance::forDesktop("talovue-test-runtime");
        QVERIFY(!lock->lockPath().startsWith(QString::fromStdString(folder("ouvert", 0777))));
        if (saved.isNull()) {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", saved);
        }
    }

    void freeMemory() {
        // 4000000 of 16000000 kB is 25 percent. MemAvailable counts; the tiny MemFree would have
        // given 0.
        QCOMPARE(freeMemoryPercent("MemTotal:       16000000 kB\nMemFree:  100 kB\n"
                                   "MemAvailable:    4000000 kB\n"),
                 std::optional<int>(25));
        QCOMPARE(freeMemoryPercent("MemTotal: 1000 kB\n"), std::nullopt);
        // A total of zero gives no figure, as a missing line does, rather than a division by zero.
        QCOMPARE(freeMemoryPercent("MemTotal: 0 kB\nMemAvailable: 0 kB\n"), std::nullopt);
        // 200 of 100 would be 200 percent; the result is held at 100.
        QCOMPARE(freeMemoryPercent("MemTotal: 100 kB\nMemAvailable: 200 kB\n"),
                 std::optional<int>(100));
    }

    void freeHandles() {
        // The arguments are handles used and the limit: 10 of 1000 leaves 99 percent. More used
        // than allowed, or a limit of 0, gives 0.
        QCOMPARE(freeHandlesPercent(10, 1000), 99);
        QCOMPARE(freeHandlesPercent(0, 1024), 100);
        QCOMPARE(freeHandlesPercent(2000, 1024), 0);
        QCOMPARE(freeHandlesPercent(1, 0), 0);
    }

    void hostResourcesAreWithinRange() {
        // The real host is asked here, so no exact value can be expected, only the range for kinds
        // 0 to 2.
        for (int kind = 0; kind < 3; ++kind) {
            const int free = GetFreeSystemResources(kind);
            QVERIFY(free >= 0 && free <= 100);
        }
    }
};

// The class is declared in a .cpp file, so the moc output has to be included below for its slots
// to be found.
QTEST_MAIN(PlatformTest)
#include "platform_test.moc"
