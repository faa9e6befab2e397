// Saving commands for the agent: a new file per call that never replaces another, its folder made when missing,
// and a clear reason when nothing can be written.

#include "fare/CommandFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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

QByteArray contentOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}
void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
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
        QCOMPARE(contentOf(saved.path), kCommands.join(QString::fromLatin1(kEol)).toUtf8() + kEol);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"unsent-TTI-20260309-080507.txt"});
    }

    // Two saves in the same second, and a file of that name already there: nothing is replaced.
    void aNameInUseIsNeverReplaced() {
        QTemporaryDir root;
        writeFile(root.filePath(CommandFile::FileName(QStringLiteral("TTI"), kAt)), "the agent's own notes\n");
        const CommandFile::Saved second = CommandFile::Save(root.path(), QStringLiteral("TTI"), kCommands, kAt);
        const CommandFile::Saved third = CommandFile::Save(root.path(), QStringLiteral("TTI"), {"TTIC"}, kAt);
        QCOMPARE(QFileInfo(second.path).fileName(), QStringLiteral("unsent-TTI-20260309-080507-2.txt"));
        QCOMPARE(QFileInfo(third.path).fileName(), QStringLiteral("unsent-TTI-20260309-080507-3.txt"));
        QCOMPARE(contentOf(root.filePath(CommandFile::FileName(QStringLiteral("TTI"), kAt))),
                 QByteArray("the agent's own notes\n"));
        QCOMPARE(contentOf(second.path), kCommands.join(QString::fromLatin1(kEol)).toUtf8() + kEol);
        QCOMPARE(contentOf(third.path), "TTIC" + kEol);
    }

    void everyNameTaken() {
        QTemporaryDir root;
        for (int n = 1; n <= CommandFile::MaxNameTries; ++n)
            writeFile(root.filePath(CommandFile::FileName(QStringLiteral("TTI"), kAt, n)), "taken");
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
    }
    void nothingWritten() {
        QFETCH(QString, folder);
        QFETCH(QString, error);
        QTemporaryDir root;
        writeFile(root.filePath(QStringLiteral("blocker")), "a file");
        const QString path = folder.isEmpty() ? QString() : root.filePath(folder);
        const CommandFile::Saved saved = CommandFile::Save(path, QStringLiteral("TTI"), kCommands, kAt);
        QVERIFY(!saved.ok());
        QCOMPARE(saved.error, QDir::toNativeSeparators(error.replace(QLatin1Char('@'), root.path())));
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"blocker"});
    }
};

QTEST_GUILESS_MAIN(TestCommandFile)
#include "tst_commandfile.moc"
