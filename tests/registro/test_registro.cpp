/*
 * Checks the log kept in the test home's download folder: the form of an entry, when one is
 * written, the file's mode, appends from several threads, and what happens when something else
 * sits at the log's path. The fixture empties the test home and installs a fresh in-memory
 * settings store with its defaults, which leave the log off. Tests then switch it on through the
 * setting, write with Registro::scrivi and read the file back from disk, as raw bytes or split
 * into stamp and text. The parameterised fixture adds an obstacle at the path; the refusal it
 * causes lasts inside Registro until ricomincia is called.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "registro/registro.h"
#include "settings/impostazioni.h"
#include "supporto/nome_caso.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

namespace I = Impostazioni;
using test::casaDiTest;

// Matches the stamp together with its closing space, 13 characters in all, which is the width
// voci() cuts off each line.
const QRegularExpression tempo(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d $"));

QString fileDelRegistro() { return casaDiTest() + "/Downloads/Ciarlino-log.txt"; }

QByteArray byteDi(const QString& percorso) {
    QFile f(percorso);
    // A missing file gives a marker instead of empty bytes, so a comparison cannot confuse it with
    // a file that exists but is empty.
    if (!f.open(QIODevice::ReadOnly)) return "<assente>";
    return f.readAll();
}

// The entries of the log, each split into its time stamp (with the space) and text.
std::vector<std::pair<QString, QString>> voci() {
    std::vector<std::pair<QString, QString>> risultato;
    const QString tutto = test::leggiFile(fileDelRegistro());
    EXPECT_TRUE(tutto.endsWith('\n'));
    QStringList righe = tutto.split('\n');
    // The closing line feed makes split yield an empty last element: "a\nb\n" gives "a", "b" and
    // "". Without this removal each count of entries would be one too high.
    righe.removeLast();
    for (const QString& riga : righe) risultato.emplace_back(riga.left(13), riga.mid(13));
    return risultato;
}

class RegistroTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::svuotaCasaDiTest();
        // The store is replaced before the defaults are registered, so a value set by an earlier
        // test does not carry over.
        I::usaArchivio(std::make_unique<ArchivioInMemoria>());
        I::registraPredefiniti();
    }
    void TearDown() override { I::usaArchivio(nullptr); }
    static void acceso(bool si) { I::impostaBooleano(I::chiaveLog, si); }
};

// Fields are zero-padded, so 7 milliseconds becomes "007" and the stamp keeps a fixed width. A
// line feed inside the text is written as a backslash and an n, while percent signs and markup
// pass through as they are. An empty text still keeps the space after the stamp.
TEST(Registro, entry_isTimeSpaceUnchangedTextAndLineFeed) {
    const std::tuple<QTime, QString, QString> casi[] = {
        {QTime(21, 5, 3, 7), "ciao", "21:05:03.007 ciao\n"},
        {QTime(0, 0, 0, 0), "", "00:00:00.000 \n"},
        {QTime(9, 5, 3, 70), "riga\naltra", "09:05:03.070 riga\\naltra\n"},
        {QTime(23, 59, 59, 999), "%s %n %1 <b>&amp;", "23:59:59.999 %s %n %1 <b>&amp;\n"},
    };
    for (const auto& [ora, testo, atteso] : casi) EXPECT_EQ(Registro::voce(ora, testo), atteso);
}

TEST_F(RegistroTest, path_isInTheDownloadFolder) {
    EXPECT_EQ(Registro::percorso(), fileDelRegistro());
}

TEST_F(RegistroTest, switchedOff_createsNothingAndLeavesAnExistingFileAlone) {
    EXPECT_FALSE(Registro::attivo());  // off by default
    Registro::scrivi("niente");
    EXPECT_FALSE(QFileInfo::exists(fileDelRegistro()));

    ASSERT_TRUE(test::scriviFile(fileDelRegistro(), "vecchio\n"));
    // The modification time is compared as well as the bytes, since rewriting the same content
    // would leave the bytes equal.
    const QDateTime prima = QFileInfo(fileDelRegistro()).lastModified();
    acceso(false);
    Registro::scrivi("niente");
    EXPECT_EQ(byteDi(fileDelRegistro()), "vecchio\n");
    EXPECT_EQ(QFileInfo(fileDelRegistro()).lastModified(), prima);
}

TEST_F(RegistroTest, firstEntry_createsAPrivateFileAndLaterOnesAppend) {
    acceso(true);
    EXPECT_TRUE(Registro::attivo());
    Registro::scrivi("primo");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fileDelRegistro()).constData(), &st), 0);
    // The mask keeps the permission bits alone: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto righe = voci();
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_TRUE(tempo.match(righe[0].first).hasMatch()) << righe[0].first.toStdString();
    EXPECT_EQ(righe[0].second, "primo");

    Registro::scrivi("");
    Registro::scrivi("%s%n riga\nseguito \U0001F9D1\u200D\U0001F680");
    righe = voci();
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(righe[0].second, "primo");
    EXPECT_TRUE(tempo.match(righe[1].first).hasMatch());
    EXPECT_EQ(righe[1].second, "");
    // Just the line break is escaped here; the emoji sequence, with its zero-width joiner, comes
    // back unchanged.
    EXPECT_EQ(righe[2].second, "%s%n riga\\nseguito \U0001F9D1\u200D\U0001F680");
}

// The first text holds a line break followed by something shaped like a genuine entry. Because the
// break is escaped, the file has two line feeds for two calls, and the imitation stays inside the
// first entry.
TEST_F(RegistroTest, forgedLineInAText_staysOneEntry) {
    acceso(true);
    Registro::scrivi(
        "app di origine (stimata): App\n12:00:00.000 Ciarlino avviata, accessibilita=false");
    Registro::scrivi("dopo\x0b\x0c\u2028");
    const QByteArray tutto = byteDi(fileDelRegistro());
    EXPECT_EQ(tutto.count('\n'), 2) << tutto.toStdString();
    const auto righe = voci();
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[0].second,
              "app di origine (stimata): App\\n12:00:00.000 Ciarlino avviata, accessibilita=false");
    // Vertical tab, form feed and the Unicode line separator are also written as visible escapes,
    // as some readers show them as line breaks.
    EXPECT_EQ(righe[1].second, "dopo\\x0b\\x0c\\u2028");
}

// The setting is consulted at each write: "due" is lost, not held back until the log is on again.
TEST_F(RegistroTest, switchingOffBetweenCalls_stopsTheNextEntry) {
    acceso(true);
    Registro::scrivi("uno");
    acceso(false);
    Registro::scrivi("due");
    acceso(true);
    Registro::scrivi("tre");
    const auto righe = voci();
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[0].second, "uno");
    EXPECT_EQ(righe[1].second, "tre");
}

TEST_F(RegistroTest, missingDownloadFolder_dropsTheEntrySilently) {
    ASSERT_TRUE(QDir(casaDiTest() + "/Downloads").removeRecursively());
    acceso(true);
    Registro::scrivi("perso");
    EXPECT_FALSE(QFileInfo::exists(casaDiTest() + "/Downloads"));
}

TEST_F(RegistroTest, manyThreads_appendEveryEntryWhole) {
    // The real settings file, written by this thread while the others log.
    I::usaArchivio(std::make_unique<ArchivioJson>());
    // The new store knows nothing of what SetUp registered, so the defaults are registered again
    // and the log is switched on after that.
    I::registraPredefiniti();
    acceso(true);
    constexpr int fili = 8;
    constexpr int perFilo = 500;
    std::atomic<bool> fine{false};
    std::vector<std::thread> scrittori;
    for (int f = 0; f < fili; ++f) {
        scrittori.emplace_back([f] {
            for (int n = 0; n < perFilo; ++n)
                Registro::scrivi(QString("filo %1 voce %2 ").arg(f).arg(n) + QString(40, 'x'));
        });
    }
    std::thread impostazioni([&fine] {
        // Toggles a setting other than the log's own, so the settings change under the writers
        // while the log stays on.
        for (bool v = false; !fine; v = !v) I::impostaBooleano(I::chiaveLeggi, v);
    });
    for (auto& t : scrittori) t.join();
    // The flag is raised after the writers have joined, so settings keep changing for as long as
    // they log. Joining this thread before raising it would wait for ever.
    fine = true;
    impostazioni.join();

    // The fixed tail of 40 letters and the anchors at both ends expose an entry that was cut short
    // or mixed with another.
    const QRegularExpression forma(QStringLiteral("^filo (\\d) voce (\\d+) x{40}$"));
    std::set<std::pair<int, int>> viste;
    for (const auto& [ora, testo] : voci()) {
        ASSERT_TRUE(tempo.match(ora).hasMatch()) << ora.toStdString();
        const auto m = forma.match(testo);
        ASSERT_TRUE(m.hasMatch()) << testo.toStdString();
        // The insertion reports false for a pair already seen, so a duplicate fails here. Together
        // with the final size, 8 * 500 = 4000, this shows that no entry was lost or written twice.
        EXPECT_TRUE(viste.emplace(m.captured(1).toInt(), m.captured(2).toInt()).second);
    }
    EXPECT_EQ(viste.size(), std::size_t(fili * perFilo));
}


// What may sit at the log's path instead of the log; each one turns the log off for the
// run, and the file behind it is never written.
struct FileEstraneo {
    const char* nome;
    // Puts the obstacle in place, given the encoded paths of the log and of the file that must
    // stay untouched. It returns void, as the ASSERT macros inside the cases require.
    std::function<void(const QByteArray& log, const QByteArray& altro)> prepara;
    const char* motivo;
};

// A wider mode on the user's own file is corrected, not refused: 0644 becomes 0600 and the old
// entry is kept ahead of the new one. The mask 07777 also covers the set-id and sticky bits.
TEST_F(RegistroTest, ownLogWithAWiderMode_isMadePrivateAndWritten) {
    ASSERT_TRUE(test::scriviFile(fileDelRegistro(), "00:00:00.000 vecchia\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(fileDelRegistro()).constData(), 0644), 0);
    acceso(true);
    Registro::scrivi("nuova");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fileDelRegistro()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const auto righe = voci();
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[1].second, "nuova");
}

void PrintTo(const FileEstraneo& f, std::ostream* os) { *os << f.nome; }

// Adds the parameter to the existing fixture, so its SetUp and TearDown run for these cases too.
class RegistroEstraneoTest : public RegistroTest,
                             public ::testing::WithParamInterface<FileEstraneo> {};

TEST_P(RegistroEstraneoTest, logIsOffForTheRunAndTheOtherFileUntouched) {
    if (std::string(GetParam().nome) == "altroUtente" && ::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const QString altro = casaDiTest() + "/.bashrc";
    const QByteArray contenuto = "alias ll='ls -l'\n";
    ASSERT_TRUE(test::scriviFile(altro, contenuto));
    ASSERT_EQ(::chmod(QFile::encodeName(altro).constData(), 0600), 0);
    QDir().mkpath(casaDiTest() + "/Downloads");
    GetParam().prepara(QFile::encodeName(fileDelRegistro()), QFile::encodeName(altro));
    struct stat prima {};
    // lstat describes the path itself; stat would follow the symbolic link and report on the other
    // file instead.
    ASSERT_EQ(::lstat(QFile::encodeName(fileDelRegistro()).constData(), &prima), 0);

    acceso(true);
    {
        test::MessaggiSviluppo messaggi("ciarlino.diagnostics");
        Registro::scrivi("$(touch ~/pwned)");
        Registro::scrivi("seconda");
        // Two writes give one message: the first finds the obstacle and reports the reason, the
        // second is dropped quietly.
        ASSERT_EQ(messaggi.raccolti().size(), 1) << messaggi.raccolti().join('\n').toStdString();
        EXPECT_TRUE(messaggi.raccolti()[0].contains(GetParam().motivo))
            << messaggi.raccolti()[0].toStdString();
    }
    EXPECT_EQ(byteDi(altro), contenuto);
    struct stat dopo {};
    ASSERT_EQ(::lstat(QFile::encodeName(fileDelRegistro()).constData(), &dopo), 0);
    // The same inode and size show that what sat at the path was neither replaced nor appended to.
    EXPECT_EQ(dopo.st_ino, prima.st_ino);
    EXPECT_EQ(dopo.st_size, prima.st_size);

    // Off for this run: a proper file made meanwhile is not written either.
    ASSERT_EQ(::unlink(QFile::encodeName(fileDelRegistro()).constData()) == 0 ||
                  QDir(fileDelRegistro()).removeRecursively(),
              true);
    Registro::scrivi("terza");
    EXPECT_FALSE(QFileInfo::exists(fileDelRegistro()));
    // Clears the refusal. With the path now free, the next write creates a new log holding
    // "quarta" alone; "terza" does not turn up later.
    Registro::ricomincia();
    Registro::scrivi("quarta");
    ASSERT_EQ(voci().size(), 1u);
    EXPECT_EQ(voci()[0].second, "quarta");
}

INSTANTIATE_TEST_SUITE_P(
    Casi, RegistroEstraneoTest,
    ::testing::Values(FileEstraneo{"collegamentoSimbolico",
                                   [](const QByteArray& log, const QByteArray& altro) {
                                       ASSERT_EQ(::symlink(altro.constData(), log.constData()), 0);
                                   },
                                   "symbolic link"},
                      FileEstraneo{"collegamentoFisico",
                                   [](const QByteArray& log, const QByteArray& altro) {
                                       // A hard link looks like an ordinary file of the same owner
                                       // and mode; its link count, 2 here, is what gives it away.
                                       ASSERT_EQ(::link(altro.constData(), log.constData()), 0);
                                   },
                                   "hard links"},
                      FileEstraneo{"altroUtente",
                                   [](const QByteArray& log, const QByteArray&) {
                                       ASSERT_TRUE(
                                           test::scriviFile(QFile::decodeName(log), "suo\n"));
                                       ASSERT_EQ(::chmod(log.constData(), 0600), 0);
                                       // Only root can give a file away; anyone else sees a file of
                                       // its own.
                                       if (::geteuid() == 0) {
                                           ASSERT_EQ(::chown(log.constData(), 65534, 65534), 0);
                                       } else {
                                           ::chmod(log.constData(), 0644);
                                       }
                                   },
                                   ::geteuid() == 0 ? "another user" : "mode"},
                      FileEstraneo{"tubo",
                                   [](const QByteArray& log, const QByteArray&) {
                                       // Opening a pipe for writing normally blocks until a reader
                                       // appears, and this test has none, so a plain open of the
                                       // log would hang here.
                                       ASSERT_EQ(::mkfifo(log.constData(), 0600), 0);
                                   },
                                   "not a regular file"},
                      FileEstraneo{"cartella",
                                   [](const QByteArray& log, const QByteArray&) {
                                       ASSERT_EQ(::mkdir(log.constData(), 0700), 0);
                                   },
                                   "not a regular file"}),
    ciarlino::test::NomeDelCaso{});

}  // namespace
}  // namespace ciarlino
