/*
 * Pins down how ArchivioJson keeps settings in one JSON file: where the file lies, what is stored,
 * and what survives corruption, other writers and failed writes. The tests plant bytes with
 * scriviFile, act through the store's typed getters and setters, then look at the file, its folder
 * and the collected log messages from outside. The fixture empties the test home before each test,
 * so folder listings can be compared whole. Write failures are produced twice: by replacing the
 * file calls one step at a time, and by filling a real, tiny file system.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "settings/archivio_impostazioni.h"
#include "supporto/nome_caso.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

using test::casaDiTest;
using test::leggiFile;
using test::scriviFile;

// Lets file contents be compared as JSON, whatever their key order and spacing. Malformed text
// gives an empty object.
QJsonObject oggetto(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

// Gives 0 when the file cannot be examined. stat follows links, so for a link this is the target's
// inode.
quint64 inodeDi(const QString& percorso) {
    struct stat st {};
    if (::stat(QFile::encodeName(percorso).constData(), &st) != 0) return 0;
    return st.st_ino;
}

// The marker keeps a missing file apart from an empty one, which is a case of its own in the
// corruption test.
QByteArray byteDi(const QString& percorso) {
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) return "<assente>";
    return f.readAll();
}

class ArchivioJsonTest : public ::testing::Test {
protected:
    void SetUp() override { test::svuotaCasaDiTest(); }

    static QString cartella() { return casaDiTest() + "/.config/Ciarlino"; }
    static QString file() { return cartella() + "/impostazioni.json"; }
    // Lists hidden entries too, so a temporary file left behind shows up even under a dotted name.
    // Sorting by name lets the tests compare against a fixed list.
    static QStringList voci() {
        return QDir(cartella())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Gives defaults to these two keys alone; the tests use other keys, such as leggiAVoce, to see
    // what happens without a default.
    static void registra(ArchivioImpostazioni& a) {
        a.registraPredefiniti(oggetto(R"({"personaggio": "dino", "grafica3D": true})"));
    }
};

TEST_F(ArchivioJsonTest, defaultPath_followsXdgConfigHome) {
    const QByteArray prima = qgetenv("XDG_CONFIG_HOME");
    const QString casa = QDir::homePath() + "/.config/Ciarlino/impostazioni.json";
    // An unset, an empty and a relative variable must all lead to the folder under the home; an
    // absolute path is followed.
    const std::pair<std::optional<QByteArray>, QString> casi[] = {
        {QByteArray("/altrove/conf"), "/altrove/conf/Ciarlino/impostazioni.json"},
        {std::nullopt, casa},
        {QByteArray(""), casa},
        {QByteArray("relativo/conf"), casa},
    };
    for (const auto& [valore, atteso] : casi) {
        if (valore)
            qputenv("XDG_CONFIG_HOME", *valore);
        else
            qunsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(ArchivioJson::percorsoPredefinito(), atteso);
    }
    // The variable belongs to the whole process, so it is put back before the default constructor
    // is checked, and for the tests that run later.
    qputenv("XDG_CONFIG_HOME", prima);
    EXPECT_EQ(ArchivioJson().percorso(), file());
}

TEST_F(ArchivioJsonTest, onlyWrittenValues_areStoredAndReadBackByALaterRun) {
    {
        ArchivioJson a(file());
        registra(a);
        EXPECT_EQ(a.testo("personaggio"), QString("dino"));
        EXPECT_TRUE(a.booleano("grafica3D"));
        EXPECT_FALSE(QFileInfo::exists(cartella()));  // reading creates nothing

        a.impostaBooleano("leggiAVoce", true);
        a.impostaListaDiTesti("appViste", {"Mail"});
        EXPECT_TRUE(a.booleano("leggiAVoce"));
    }
    EXPECT_EQ(oggetto(byteDi(file())), oggetto(R"({"leggiAVoce": true, "appViste": ["Mail"]})"));
    // A second store on the same path stands for the next run. It gets no defaults, so a value it
    // returns can have come from the file alone; had "dino" been written, the last check would
    // find it.
    ArchivioJson dopo(file());
    EXPECT_TRUE(dopo.booleano("leggiAVoce"));
    EXPECT_EQ(dopo.listaDiTesti("appViste"), QStringList{"Mail"});
    EXPECT_EQ(dopo.testo("personaggio"), std::nullopt);  // the default was not stored
}

TEST_F(ArchivioJsonTest, write_replacesTheFileAtomicallyAndKeepsTheOtherKeys) {
    ArchivioJson a(file());
    a.impostaTesto("personaggio", "gatto");
    // The old file still exists while its replacement is being made, so the two cannot share an
    // inode number; an equal number would mean the file was rewritten in place.
    const quint64 prima = inodeDi(file());
    a.impostaBooleano("grafica3D", false);
    EXPECT_NE(inodeDi(file()), prima);  // a new file moved into place, not rewritten in place
    EXPECT_EQ(voci(), QStringList{"impostazioni.json"});
    EXPECT_EQ(oggetto(byteDi(file())), oggetto(R"({"personaggio": "gatto", "grafica3D": false})"));
}

TEST_F(ArchivioJsonTest, unreadableFile_readsEmptyAndIsKeptAsideBeforeTheNextWrite) {
    // Being valid JSON is not enough: an array, a string, a number and null count as corrupt just
    // like cut-off text, since settings have to be an object.
    const QByteArray casi[] = {
        "{\"personaggio\": \"gatto\",",
        "[\"personaggio\", \"gatto\"]",
        "\"gatto\"",
        "42",
        "null",
        "\xff\xfe{}",
        "",  // what a lost write leaves behind: never "nothing to lose"
    };
    for (const QByteArray& contenuto : casi) {
        SCOPED_TRACE(contenuto.toStdString());
        // Without a fresh home, the copy set aside in one round would still hold the plain
        // .corrotto name in the next, and the folder listing would differ.
        test::svuotaCasaDiTest();
        ASSERT_TRUE(scriviFile(file(), contenuto));
        ArchivioJson a(file());
        registra(a);
        EXPECT_EQ(a.testo("personaggio"), QString("dino"));
        // The default for this key is a text, so asking for a list gives nothing rather than a
        // converted value.
        EXPECT_EQ(a.listaDiTesti("personaggio"), std::nullopt);
        EXPECT_EQ(byteDi(file()), contenuto);  // reading alone changes nothing
        EXPECT_EQ(voci(), QStringList{"impostazioni.json"});

        a.impostaTesto("personaggio", "cane");
        // The new file starts from nothing but the value just set: neither the registered defaults
        // nor the corrupt contents go into it.
        EXPECT_EQ(oggetto(byteDi(file())), oggetto(R"({"personaggio": "cane"})"));
        EXPECT_EQ(a.testo("personaggio"), QString("cane"));
        EXPECT_EQ(voci(), (QStringList{"impostazioni.json", "impostazioni.json.corrotto"}));
        EXPECT_EQ(byteDi(file() + ".corrotto"), contenuto);
    }
}


TEST_F(ArchivioJsonTest, corruptFile_toldOnceAndWhenSetAside) {
    ASSERT_TRUE(scriviFile(file(), "{ non json"));
    // Made before the store's first read, so that the message about the corrupt file is collected.
    // Two reads then give one message, and the write that moves the file away gives the second.
    test::MessaggiSviluppo messaggi("ciarlino.settings");
    ArchivioJson a(file());
    EXPECT_FALSE(a.booleano("grafica3D"));
    EXPECT_FALSE(a.booleano("leggiAVoce"));
    ASSERT_EQ(messaggi.raccolti().size(), 1);
    EXPECT_TRUE(messaggi.raccolti()[0].contains("is not a JSON object"));
    a.impostaBooleano("grafica3D", false);
    ASSERT_EQ(messaggi.raccolti().size(), 2);
    EXPECT_TRUE(messaggi.raccolti()[1].contains("set aside as"));
    EXPECT_TRUE(messaggi.raccolti()[1].contains(".corrotto"));
}

TEST_F(ArchivioJsonTest, keptAsideName_neverReplacesAnEarlierCopy) {
    // With .corrotto and .corrotto.1 taken, the next free name is .corrotto.2. The four entries
    // counted below are these three copies and the new settings file.
    ASSERT_TRUE(scriviFile(file() + ".corrotto", "primo"));
    ASSERT_TRUE(scriviFile(file() + ".corrotto.1", "secondo"));
    ASSERT_TRUE(scriviFile(file(), "terzo"));
    ArchivioJson a(file());
    a.impostaBooleano("grafica3D", false);
    a.impostaBooleano("leggiAVoce", true);  // the file is sound again: nothing more is moved
    EXPECT_EQ(byteDi(file() + ".corrotto"), "primo");
    EXPECT_EQ(byteDi(file() + ".corrotto.1"), "secondo");
    EXPECT_EQ(byteDi(file() + ".corrotto.2"), "terzo");
    EXPECT_EQ(voci().size(), 4);
    EXPECT_EQ(oggetto(byteDi(file())), oggetto(R"({"grafica3D": false, "leggiAVoce": true})"));
}

TEST_F(ArchivioJsonTest, changeByAnotherProcess_isSeenAtTheNextRead) {
    ArchivioJson a(file());
    registra(a);
    ASSERT_TRUE(scriviFile(file(), R"({"personaggio": "gatto"})"));
    EXPECT_EQ(a.testo("personaggio"), QString("gatto"));
    // Rewritten in place at once: same size, same inode, possibly the same file time.
    ASSERT_TRUE(scriviFile(file(), R"({"personaggio": "panda"})"));
    // "gatto" and "panda" have the same length, so a store that trusted size, inode or file time
    // to spot a change could go on answering "gatto".
    EXPECT_EQ(a.testo("personaggio"), QString("panda"));
    ASSERT_TRUE(QFile::remove(file()));
    // With the file gone, the answer is the registered default and not the last value read.
    EXPECT_EQ(a.testo("personaggio"), QString("dino"));
    ASSERT_TRUE(scriviFile(file(), R"({"personaggio": "cane", "altro": 1})"));
    EXPECT_EQ(a.testo("personaggio"), QString("cane"));

    // A later write of ours keeps what the other process stored.
    ASSERT_TRUE(scriviFile(file(), R"({"personaggio": "robot"})"));
    // The write has to start from what is in the file now. Starting from what this store read
    // earlier would bring back "cane" and lose "robot".
    a.impostaBooleano("grafica3D", false);
    EXPECT_EQ(oggetto(byteDi(file())), oggetto(R"({"personaggio": "robot", "grafica3D": false})"));
    ASSERT_TRUE(scriviFile(file(), R"({"personaggio": "cane", "grafica3D": true})"));
    // The store wrote false itself a moment ago, but the file rules: a later value from another
    // process wins.
    EXPECT_TRUE(a.booleano("grafica3D"));
    ASSERT_TRUE(scriviFile(file(), "{rotto"));
    // A file that turns corrupt leads back to the default "dino", although "cane" was readable
    // just before.
    EXPECT_EQ(a.testo("personaggio"), QString("dino"));
}

TEST_F(ArchivioJsonTest, linkToTheSettings_keepsPointingAtThemAfterAWrite) {
    const QString altrove = casaDiTest() + "/dotfiles/impostazioni.json";
    ASSERT_TRUE(scriviFile(altrove, R"({"personaggio": "gatto"})"));
    // The link needs its folder to exist; nothing has written there yet in this test.
    QDir().mkpath(cartella());
    ASSERT_TRUE(QFile::link(altrove, file()));
    ArchivioJson a(file());
    a.impostaBooleano("grafica3D", false);
    EXPECT_TRUE(QFileInfo(file()).isSymLink());
    EXPECT_EQ(oggetto(byteDi(altrove)), oggetto(R"({"personaggio": "gatto", "grafica3D": false})"));
    // Moving a new file onto the link's own path would replace the link, so the write has to reach
    // the target. This checks that it leaves nothing else beside the target.
    EXPECT_EQ(QDir(casaDiTest() + "/dotfiles").entryList(QDir::Files | QDir::Hidden),
              QStringList{"impostazioni.json"});
}

// A write that fails at one step: the old file stays as it was, the settings live in
// memory, the failure is told once, and the next change once the fault is gone writes
// everything.
struct GuastoDiScrittura {
    const char* nome;
    PassoScrittura passo;
    // The errno value the failing call leaves; the logged message must contain its strerror text.
    int errore;
};

// Found by GoogleTest when it prints the parameter, so a failure shows the case name and not raw
// bytes.
void PrintTo(const GuastoDiScrittura& g, std::ostream* os) { *os << g.nome; }

class ScritturaGuastaTest : public ArchivioJsonTest,
                            public ::testing::WithParamInterface<GuastoDiScrittura> {};

// Wraps the four file calls of ChiamateFile, keeping the real ones in vere. The lambdas capture
// guasta by reference, so flipping it later breaks or repairs the calls of a store that already
// exists.
TEST_P(ScritturaGuastaTest, oldFileStaysAndTheSettingsAreWrittenAtTheNextChange) {
    const GuastoDiScrittura guasto = GetParam();
    bool guasta = false;
    ChiamateFile chiamate;
    const ChiamateFile vere;
    const auto fallisce = [&](PassoScrittura passo) {
        if (!guasta || passo != guasto.passo) return false;
        // Set as a failing system call would set it, since the caller reads the reason from errno.
        errno = guasto.errore;
        return true;
    };
    bool parteScritta = false;
    chiamate.scrivi = [&](int fd, const void* b, size_t n) -> ssize_t {
        // A full disk takes part of the bytes before it refuses the rest.
        if (guasta && !parteScritta && n > 1) {
            parteScritta = true;
            return vere.scrivi(fd, b, n / 2);
        }
        parteScritta = false;
        if (fallisce(PassoScrittura::scrittura)) return -1;
        return vere.scrivi(fd, b, n);
    };
    chiamate.sincronizza = [&](int fd) {
        return fallisce(PassoScrittura::sincronia) ? -1 : vere.sincronizza(fd);
    };
    chiamate.chiudi = [&](int fd) {
        // The descriptor is really closed, or the test would leak it, and errno is set again
        // because that close may have changed it.
        if (fallisce(PassoScrittura::chiusura)) {
            ::close(fd);
            errno = guasto.errore;
            return -1;
        }
        return vere.chiudi(fd);
    };
    chiamate.rinomina = [&](const char* da, const char* a) {
        return fallisce(PassoScrittura::sostituzione) ? -1 : vere.rinomina(da, a);
    };

    // The nested value is one the test never sets itself; it has to come through both the failed
    // and the later writes.
    const QByteArray prima = R"({"personaggio": "gatto", "personaggiPerApp": {"Mail": "cane"}})";
    ASSERT_TRUE(scriviFile(file(), prima));
    test::MessaggiSviluppo messaggi("ciarlino.settings");
    ArchivioJson a(file(), chiamate);
    EXPECT_EQ(a.testo("personaggio"), QString("gatto"));

    guasta = true;
    a.impostaBooleano("grafica3D", false);
    a.impostaListaDiTesti("appViste", {"Mail"});
    EXPECT_EQ(byteDi(file()), prima);
    EXPECT_EQ(voci(), QStringList{"impostazioni.json"});  // no temporary file left
    EXPECT_FALSE(a.booleano("grafica3D"));                // the settings in memory answer
    EXPECT_EQ(a.testo("personaggio"), QString("gatto"));
    // Two changes failed but one message is expected: the failure is told at the first and not
    // repeated while it lasts.
    ASSERT_EQ(messaggi.raccolti().size(), 1) << messaggi.raccolti().join('\n').toStdString();
    EXPECT_TRUE(messaggi.raccolti()[0].contains(QString::fromLocal8Bit(strerror(guasto.errore))));

    // Reopened meanwhile, the old file is still whole.
    EXPECT_EQ(ArchivioJson(file()).testo("personaggio"), QString("gatto"));

    guasta = false;
    a.impostaBooleano("leggiAVoce", true);
    // The one successful write carries the two changes that had failed along with the new one.
    EXPECT_EQ(oggetto(byteDi(file())),
              oggetto(R"({"personaggio": "gatto", "personaggiPerApp": {"Mail": "cane"},
                          "grafica3D": false, "appViste": ["Mail"], "leggiAVoce": true})"));
    EXPECT_EQ(voci(), QStringList{"impostazioni.json"});

    // Told again when it fails again after a success.
    guasta = true;
    a.impostaBooleano("leggiAVoce", false);
    EXPECT_EQ(messaggi.raccolti().size(), 2);
}

// Covers each replaced call: two reasons for a refused write, then syncing, closing and the final
// rename.
INSTANTIATE_TEST_SUITE_P(
    Passi, ScritturaGuastaTest,
    ::testing::Values(GuastoDiScrittura{"discoPieno", PassoScrittura::scrittura, ENOSPC},
                      GuastoDiScrittura{"quota", PassoScrittura::scrittura, EDQUOT},
                      GuastoDiScrittura{"sincronia", PassoScrittura::sincronia, EIO},
                      GuastoDiScrittura{"chiusura", PassoScrittura::chiusura, ENOSPC},
                      GuastoDiScrittura{"sostituzione", PassoScrittura::sostituzione, EACCES}),
    ciarlino::test::NomeDelCaso{});

// A small file system of its own, mounted for the test and unmounted after it.
class FileSystemPiccolo final {
public:
    explicit FileSystemPiccolo(const QString& cartella) : cartella_(QFile::encodeName(cartella)) {
        // The mount point has to exist before the mount.
        QDir().mkpath(cartella);
        montato_ = ::mount("tmpfs", cartella_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           "size=64k,mode=0700") == 0;
        // Read straight after the mount, before another call can change it. It has a meaning just
        // when montato() is false.
        errore_ = errno;
    }
    ~FileSystemPiccolo() {
        // Detaching works even while a file inside is still open, so a test that stops early does
        // not leave the mount in place.
        if (montato_) ::umount2(cartella_.constData(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    Q_DISABLE_COPY_MOVE(FileSystemPiccolo)
    bool montato() const { return montato_; }
    int errore() const { return errore_; }

private:
    QByteArray cartella_;
    bool montato_ = false;
    int errore_ = 0;
};

TEST_F(ArchivioJsonTest, fullDisk_leavesTheFileByteForByteAndWritesOnceThereIsRoom) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    // Mounted over the settings folder itself, so the file and any temporary beside it share the
    // 64k. Declared before the store, it is unmounted after the store is gone.
    FileSystemPiccolo piccolo(cartella());
    if (!piccolo.montato())
        GTEST_SKIP() << "no small file system can be mounted here: " << strerror(piccolo.errore());

    const QByteArray prima =
        R"({"personaggio": "panda", "logDiagnostico": true, "personaggiPerApp": {"Mail": "robot"}})";
    ASSERT_TRUE(scriviFile(file(), prima));
    // Fill every free block.
    {
        QFile riempitivo(cartella() + "/riempitivo");
        // Unbuffered, so a full disk shows in the result of write itself; the loop ends at the
        // first block not taken whole. The file is closed but stays, and keeps the space occupied.
        ASSERT_TRUE(riempitivo.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray blocco(4096, 'x');
        while (riempitivo.write(blocco) == blocco.size()) {
        }
    }
    test::MessaggiSviluppo messaggi("ciarlino.settings");
    ArchivioJson a(file());
    a.impostaBooleano("grafica3D", false);
    a.impostaListaDiTesti("appViste", {"Nuova"});
    EXPECT_EQ(byteDi(file()), prima);
    EXPECT_FALSE(a.booleano("grafica3D"));
    EXPECT_EQ(messaggi.raccolti().size(), 1);

    // Frees the room again; the next change must then write the two that failed before it as well.
    ASSERT_TRUE(QFile::remove(cartella() + "/riempitivo"));
    a.impostaBooleano("leggiAVoce", true);
    EXPECT_EQ(oggetto(byteDi(file())), oggetto(R"({"personaggio": "panda", "logDiagnostico": true,
                          "personaggiPerApp": {"Mail": "robot"}, "grafica3D": false,
                          "appViste": ["Nuova"], "leggiAVoce": true})"));
}

}  // namespace
}  // namespace ciarlino
