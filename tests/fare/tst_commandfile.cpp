// Saving commands for the agent: a new file per call that never replaces another, its folder made when missing,
// and a clear reason when nothing can be written.

#include "fare/CommandFile.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {
// The file is for the agent to read and type from: it has the system's own line ends.
#ifdef Q_OS_WIN
const QByteArray kEol = "\r\n";
#else
const QByteArray kEol = "\n";
#endif
const QDateTime kAt(QDate(2026, 3, 9), QTime(8, 5, 7));
const QStringList kCommands = {QStringLiteral(R"(TTIC/TS"1"/FC"OSL SK CPH100.00NUC100.00END")"),
                               QStringLiteral(R"(TTIS/TS"1"/LN"1,"/FB"Y,"/BG"20K,"/NB","/NA",")")};

// Runs the helper that saves kCommands in folder to its end (bounded); its exit code (-1: it did not end normally;
// -2: no file-size limit can be set here) and the lines of the agent's message.
int saveInChild(const QString &folder, QStringList *message, qint64 fileSizeLimit = -1) {
    QProcess child;
    if (fileSizeLimit >= 0 && !LimitFileSize(child, fileSizeLimit))
        return -2;
    child.start(QStringLiteral(TARIFIX_COMMANDFILE_HELPER), QStringList{folder} + kCommands);
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(5000);
        return -1;
    }
    *message = QString::fromUtf8(child.readAllStandardOutput()).split(QStringLiteral("\r\n"));
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}
} // namespace

class TestCommandFile : public QObject {
    Q_OBJECT

private slots:
    void namedByTheTimeInAFolderMadeForIt() {
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("user/Tarifix"));
        const CommandFile::Saved saved = CommandFile::Save(folder, QStringLiteral("TTI"), kCommands, kAt);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        QCOMPARE(saved.path, folder + QStringLiteral("/unsent-TTI-20260309-080507.txt"));
        QCOMPARE(TestFiles::contentOf(saved.path), kCommands.join(QString::fromLatin1(kEol)).toUtf8() + kEol);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"unsent-TTI-20260309-080507.txt"});
    }

    // Two saves in the same second, and a file of that name already there: nothing is replaced.
    void aNameInUseIsNeverReplaced() {
        QTemporaryDir root;
        TestFiles::write(root.filePath(CommandFile::FileName(QStringLiteral("TTI"), kAt)), "the agent's own notes\n");
        const CommandFile::Saved second = CommandFile::Save(root.path(), QStringLiteral("TTI"), kCommands, kAt);
        const CommandFile::Saved third = CommandFile::Save(root.path(), QStringLiteral("TTI"), {"TTIC"}, kAt);
        QCOMPARE(QFileInfo(second.path).fileName(), QStringLiteral("unsent-TTI-20260309-080507-2.txt"));
        QCOMPARE(QFileInfo(third.path).fileName(), QStringLiteral("unsent-TTI-20260309-080507-3.txt"));
        QCOMPARE(TestFiles::contentOf(root.filePath(CommandFile::FileName(QStringLiteral("TTI"), kAt))),
                 QByteArray("the agent's own notes\n"));
        QCOMPARE(TestFiles::contentOf(second.path), kCommands.join(QString::fromLatin1(kEol)).toUtf8() + kEol);
        QCOMPARE(TestFiles::contentOf(third.path), "TTIC" + kEol);
    }

    void everyNameTaken() {
        QTemporaryDir root;
        for (int n = 1; n <= CommandFile::MaxNameTries; ++n)
            TestFiles::write(root.filePath(CommandFile::FileName(QStringLiteral("TTI"), kAt, n)), "taken");
        const CommandFile::Saved saved = CommandFile::Save(root.path(), QStringLiteral("TTI"), kCommands, kAt);
        QVERIFY(!saved.ok());
        QCOMPARE(saved.error,
                 QStringLiteral("every file name for them in %1 is taken").arg(QDir::toNativeSeparators(root.path())));
        QCOMPARE(QDir(root.path()).entryList(QDir::Files).size(), CommandFile::MaxNameTries);
    }

    void nothingWritten_data() {
        QTest::addColumn<QString>("folder"); // below the temporary folder; "" for none at all
        QTest::addColumn<QString>("error");
        QTest::newRow("no data folder") << QString() << "the user's data folder is not known";
        QTest::newRow("a file where the folder belongs") << "blocker/data"
                                                         << "the folder @/blocker/data cannot be created";
        // The tool's own words are never cut: a long folder path is named whole, to its end.
        const QString deep = QStringLiteral("blocker/") + QStringList(5, QString(60, QLatin1Char('d'))).join('/') +
                             QStringLiteral("/Tarifix-end");
        QTest::newRow("a long path to a folder that cannot be created")
            << deep << QStringLiteral("the folder @/%1 cannot be created").arg(deep);
    }
    void nothingWritten() {
        QFETCH(QString, folder);
        QFETCH(QString, error);
        QTemporaryDir root;
        TestFiles::write(root.filePath(QStringLiteral("blocker")), "a file");
        const QString path = folder.isEmpty() ? QString() : root.filePath(folder);
        const CommandFile::Saved saved = CommandFile::Save(path, QStringLiteral("TTI"), kCommands, kAt);
        QVERIFY(!saved.ok());
        QCOMPARE(saved.error, QDir::toNativeSeparators(error.replace(QLatin1Char('@'), root.path())));
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"blocker"});
    }

    // A write that fails for real, as on a full disk: no file is left that holds part of the commands (nor the
    // empty reservation), and the agent's message says they could not be saved, why, and lists them whole to be
    // typed. Once there is room the same save holds them all.
    void aFailedWriteLeavesNoFile_data() {
        QTest::addColumn<bool>("smallFileSystem"); // false: a child that may write no file beyond 16 bytes
        QTest::addColumn<QString>("reason");
        QTest::newRow("file-size limit") << false << "File too large";
        QTest::newRow("full disk") << true << "No space left on device";
    }
    void aFailedWriteLeavesNoFile() {
        QFETCH(bool, smallFileSystem);
        QFETCH(QString, reason);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkdir(folder));
        std::optional<SmallFileSystem> fs;
        if (smallFileSystem) {
            fs.emplace(folder, 16 * SmallFileSystem::BlockSize);
            if (!fs->isMounted())
                QSKIP(qPrintable(fs->whyNot()));
            QVERIFY(fs->fillLeaving(0));
        }
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        QStringList message;
        const int saved = saveInChild(folder, &message, smallFileSystem ? -1 : 16);
        if (saved == -2)
            QSKIP("this system sets no limit on the size of a process's files");
        QCOMPARE(saved, 1);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
        const qsizetype at = message.indexOf(QRegularExpression(QStringLiteral("^The commands not carried out could "
                                                                               "not be saved .*\\. Type them .*:$")));
        QVERIFY2(at >= 0, qPrintable(message.join(QLatin1Char('\n'))));
        QVERIFY2(message.at(at).contains(reason), qPrintable(message.at(at)));
        QCOMPARE(message.mid(at + 1, kCommands.size()), kCommands);

        if (fs)
            fs->makeRoom();
        QCOMPARE(saveInChild(folder, &message), 0);
        QCOMPARE(TestFiles::contentOf(QDir(folder).filePath(CommandFile::FileName(QStringLiteral("TTI"), kAt))),
                 kCommands.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
};

QTEST_GUILESS_MAIN(TestCommandFile)
#include "tst_commandfile.moc"
