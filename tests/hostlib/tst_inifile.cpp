// The settings-file reader and writer: what it reads, and that a write changes one entry and nothing else.

#include "hostlib/IniFile.h"
#include "hostlib/LibraryErrors.h"
#include "hostlib/ScriptServices.h"
#include "tests/support/Recorders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray kHandWritten = "; City codes of the airports the tool has met.\r\n"
                                "# Edited by hand: keep these comments.\r\n"
                                "\r\n"
                                "[General]\r\n"
                                "Version = 2\r\n"
                                "\r\n"
                                "[airports]\r\n"
                                "  OSL = OSL   \r\n"
                                "; London\r\n"
                                "LHR=\r\n"
                                "lgw= LON\r\n"
                                "\r\n"
                                "[Other]\r\n"
                                "ZRH=ZRH\r\n";

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

    RecordingPresenter presenter;
    std::unique_ptr<ScriptServices> services;
    std::unique_ptr<QTemporaryDir> folder;
    QString path;

    void write(const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray contents() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString read(const QString &section, const QString &key) {
        return IniFile(*services).ReadValue(path, section, key);
    }

private slots:
    void init() {
        services = std::make_unique<ScriptServices>(presenter);
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
        path = folder->filePath(QStringLiteral("CityCodes.ini"));
    }
    void cleanup() {
        QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        folder.reset();
    }

    void reads_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("blanks around =") << kHandWritten << "Airports"
                                         << "OSL"
                                         << "OSL";
        QTest::newRow("section and key in other case") << kHandWritten << "AIRPORTS"
                                                       << "LGW"
                                                       << "LON";
        QTest::newRow("empty value") << kHandWritten << "Airports"
                                     << "LHR"
                                     << "";
        QTest::newRow("key of another section") << kHandWritten << "Airports"
                                                << "ZRH"
                                                << "";
        QTest::newRow("missing section") << kHandWritten << "Cities"
                                         << "OSL"
                                         << "";
        QTest::newRow("comment is no entry") << QByteArray("[Airports]\n;LHR=LON\n#LGW=LON\n") << "Airports"
                                             << "LHR"
                                             << "";
        QTest::newRow("LF only") << QByteArray("[Airports]\nLHR=LON\n") << "Airports"
                                 << "LHR"
                                 << "LON";
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[Airports]\r\nLHR=LON\r\n") << "Airports"
                                         << "LHR"
                                         << "LON";
        QTest::newRow("no final line end") << QByteArray("[Airports]\nLHR=LON") << "Airports"
                                           << "LHR"
                                           << "LON";
        QTest::newRow("first entry wins") << QByteArray("[Airports]\nLHR=LON\n[AIRPORTS]\nLHR=XXX\n") << "Airports"
                                          << "LHR"
                                          << "LON";
        QTest::newRow("entry before any section") << QByteArray("LHR=LON\n[Airports]\n") << "Airports"
                                                  << "LHR"
                                                  << "";
        QTest::newRow("= inside the value") << QByteArray("[Airports]\nLHR=A=B\n") << "Airports"
                                            << "LHR"
                                            << "A=B";
        QTest::newRow("blanks around the section name") << QByteArray("[ Airports ]\nLHR=LON\n") << "Airports"
                                                        << "LHR"
                                                        << "LON";
        QTest::newRow("empty file") << QByteArray() << "Airports"
                                    << "LHR"
                                    << "";
    }
    void reads() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        write(file);
        QCOMPARE(read(section, key), value);
    }

    void missingFileReadsEmpty() { QCOMPARE(read(QStringLiteral("Airports"), QStringLiteral("LHR")), QString()); }

    void unreadableFileFails() {
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("CityCodes.ini")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, read(QStringLiteral("Airports"), QStringLiteral("LHR")));
        QCOMPARE(services->ErrorNumber(), 0);
    }

    void writeKeepsEveryOtherByte_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QByteArray filled = kHandWritten;
        filled.replace("LHR=\r\n", "LHR=LON\r\n");
        QTest::newRow("empty value filled in place") << kHandWritten << "LHR"
                                                     << "LON" << filled;
        QByteArray added = kHandWritten;
        added.replace("lgw= LON\r\n", "lgw= LON\r\nCPH=CPH\r\n");
        QTest::newRow("new entry after the section's last") << kHandWritten << "CPH"
                                                            << "CPH" << added;
        QByteArray replaced = kHandWritten;
        replaced.replace("lgw= LON\r\n", "lgw= XXX\r\n");
        QTest::newRow("key in other case keeps its spelling") << kHandWritten << "LGW"
                                                              << "XXX" << replaced;
        QTest::newRow("section appended, LF")
            << QByteArray("; only a comment\n[Other]\nA=B\n") << "LHR"
            << "LON" << QByteArray("; only a comment\n[Other]\nA=B\n[Airports]\nLHR=LON\n");
        QTest::newRow("no final line end") << QByteArray("[Airports]\nOSL=OSL") << "LHR"
                                           << "LON" << QByteArray("[Airports]\nOSL=OSL\nLHR=LON\n");
        QTest::newRow("byte-order mark and CR LF kept")
            << QByteArray("\xEF\xBB\xBF[Airports]\r\nOSL=OSL\r\n") << "LHR"
            << "LON" << QByteArray("\xEF\xBB\xBF[Airports]\r\nOSL=OSL\r\nLHR=LON\r\n");
        QTest::newRow("empty section gets its first entry")
            << QByteArray("[Airports]\r\n\r\n[Other]\r\n") << "LHR"
            << "LON" << QByteArray("[Airports]\r\nLHR=LON\r\n\r\n[Other]\r\n");
        QTest::newRow("first of two sections of that name")
            << QByteArray("[Airports]\nOSL=OSL\n[Other]\nA=B\n[AIRPORTS]\nCPH=CPH\n") << "LHR"
            << "LON" << QByteArray("[Airports]\nOSL=OSL\nLHR=LON\n[Other]\nA=B\n[AIRPORTS]\nCPH=CPH\n");
        QTest::newRow("non-UTF-8 comment kept") << QByteArray("; K\xF8"
                                                              "benhavn\n[Airports]\n")
                                                << "CPH"
                                                << "CPH"
                                                << QByteArray("; K\xF8"
                                                              "benhavn\n[Airports]\nCPH=CPH\n");
        QTest::newRow("value with = and [") << QByteArray("[Airports]\n") << "LHR"
                                            << "A=[B]" << QByteArray("[Airports]\nLHR=A=[B]\n");
    }
    void writeKeepsEveryOtherByte() {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        write(before);
        QVERIFY(IniFile(*services).WriteValue(path, QStringLiteral("Airports"), key, value));
        QCOMPARE(contents(), after);
        QCOMPARE(read(QStringLiteral("Airports"), key), value);
        // Nothing left behind beside the file: the write went through a temporary file renamed into place.
        QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("CityCodes.ini")});
    }

    void writeCreatesTheFile() {
        QVERIFY(IniFile(*services).WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"),
                                              QStringLiteral("LON")));
#ifdef Q_OS_WIN
        QCOMPARE(contents(), QByteArray("[Airports]\r\nLHR=LON\r\n"));
#else
        QCOMPARE(contents(), QByteArray("[Airports]\nLHR=LON\n"));
#endif
    }

    void writeRefusesWhatWouldChangeTheStructure_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("line break in value") << "Airports"
                                             << "LHR"
                                             << "LON\n[Airports]\nOSL=XXX";
        QTest::newRow("CR in value") << "Airports"
                                     << "LHR"
                                     << "LON\r";
        QTest::newRow("line separator in value") << "Airports"
                                                 << "LHR" << QStringLiteral("LO\u2028N");
        QTest::newRow("blank at value end") << "Airports"
                                            << "LHR"
                                            << "LON ";
        QTest::newRow("= in key") << "Airports"
                                  << "L=R"
                                  << "LON";
        QTest::newRow("[ in key") << "Airports"
                                  << "[LHR"
                                  << "LON";
        QTest::newRow("comment key") << "Airports"
                                     << ";LHR"
                                     << "LON";
        QTest::newRow("line break in key") << "Airports"
                                           << "LHR\nOSL"
                                           << "LON";
        QTest::newRow("empty key") << "Airports"
                                   << ""
                                   << "LON";
        QTest::newRow("] in section") << "Air]ports"
                                      << "LHR"
                                      << "LON";
        QTest::newRow("unpaired surrogate") << "Airports"
                                            << "LHR" << QString(QChar(0xDC00));
    }
    void writeRefusesWhatWouldChangeTheStructure() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        write(kHandWritten);
        try {
            IniFile(*services).WriteValue(path, section, key, value);
            QFAIL("the write was not refused");
        } catch (const ScriptError &e) {
            QCOMPARE(e.code(), LibraryErrors::BadRequest);
        }
        QCOMPARE(contents(), kHandWritten);
    }

    void readOnlyFolderIsNotWritten() {
        write(QByteArray("[Airports]\nOSL=OSL\n"));
        QVERIFY(QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!IniFile(*services).WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"),
                                               QStringLiteral("LON")));
        QCOMPARE(contents(), QByteArray("[Airports]\nOSL=OSL\n"));
        QCOMPARE(services->ErrorNumber(), 0);
    }

    void readOnlyFolderWithoutFile() {
        QVERIFY(QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(!IniFile(*services).WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"),
                                               QStringLiteral("LON")));
        QVERIFY(!QFile::exists(path));
    }

    void readOnlyFileIsNotReplaced() {
        write(QByteArray("[Airports]\nOSL=OSL\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser));
        QVERIFY(!IniFile(*services).WriteValue(path, QStringLiteral("Airports"), QStringLiteral("LHR"),
                                               QStringLiteral("LON")));
        QCOMPARE(contents(), QByteArray("[Airports]\nOSL=OSL\n"));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
