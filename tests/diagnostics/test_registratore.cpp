// The 25-second recording driven by a test clock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include "diagnostics/registratore.h"
#include "intake/albero_in_memoria.h"
#include "supporto/supporto.h"

using namespace ciarlino;

namespace {

// Builds a banner subtree: a root that carries just a subrole, with one static-text child that
// holds the value. An empty `id` leaves the Identifier attribute out altogether. Each call makes
// new nodes, so two calls with the same value give equal content in distinct objects.
std::shared_ptr<NodoInMemoria> finestra(const QString& valore, const QString& id = {}) {
    auto f = NodoInMemoria::crea();
    f->conTesto(AX::Subrole, QStringLiteral("AXNotificationCenterBanner"));
    auto t = NodoInMemoria::crea();
    t->conTesto(AX::Role, AX::StaticText).conTesto(AX::Value, valore);
    if (!id.isEmpty()) t->conTesto(AX::Identifier, id);
    f->conFiglio(t);
    return f;
}

class Registrazione : public ::testing::Test {
protected:
    // Empties the test home before each test, so a recording left by an earlier test cannot
    // satisfy a later one.
    void SetUp() override { test::svuotaCasaDiTest(); }

    test::OrologioFinto orologio;
    AlberoInMemoria albero;
    const QString file = test::casaDiTest() + "/Downloads/Ciarlino-diagnostica.txt";

    // Runs steps of 0.3 s until the recorder ends; `prima(passo)` may change the tree.
    int registra(Registratore& r, const std::function<void(int)>& prima = {}) {
        // The recorder starts before the clock moves, so the first step falls at 0.3 s. Within a
        // round the clock advances first, then `prima` edits the tree, then the step reads it: a
        // change made at step 10 is recorded at 3.0 s.
        r.avvia();
        int passi = 0;
        // The cap of 1000 steps, 300 s of test time, turns a recorder that does not end into a
        // failed check instead of a hang.
        while (!r.finita() && passi < 1000) {
            orologio.avanza(0.3);
            ++passi;
            if (prima) prima(passi);
            r.passo();
        }
        return passi;
    }
    QString intestazione(bool permesso) const {
        return "Ciarlino diagnostica (registrazione 25 s)\nSistema: " +
               QSysInfo::prettyProductName() +
               "\nPermesso Accessibilita: " + (permesso ? "true" : "false");
    }
};

// The expected dump of one window from `finestra` called without an id: attributes that were not
// set appear as empty fields, and the child is indented by two spaces.
const QString righeBanner(const QString& valore) {
    return "(eBanner=true)\nrole= subrole=AXNotificationCenterBanner title= desc= value= id= "
           "azioni=[]\n"
           "  role=AXStaticText subrole= title= desc= value=" +
           valore + " id= azioni=[]";
}

}  // namespace

TEST_F(Registrazione, unchangedWindow_oneBlockAtFirstStep_andEndsAfter25s) {
    albero.finestre = QList<Elemento>{finestra("Ciao"), finestra("Ciao")};  // identical: once
    Registratore r(albero, orologio.orologio());
    EXPECT_EQ(r.percorsoPredefinito(), file);
    const int passi = registra(r);
    EXPECT_EQ(passi, 84);  // the first step later than 25.0 s is the 84th (25.2 s)
    EXPECT_EQ(test::leggiFile(file), intestazione(true) + "\n=== a 0.3 s ===\n" +
                                         righeBanner("Ciao") +
                                         "\nFine registrazione. Blocchi distinti: 1");
    // Qt keeps one hex digit per class of user: 0x0070 covers the group and 0x0007 the others, for
    // reading, writing and executing alike.
    EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, 0);  // not readable by others
}

TEST_F(Registrazione, startedRecorder_stepsEveryThirdOfASecondOnItsScheduler_untilTheEnd) {
    albero.finestre = QList<Elemento>{finestra("Ciao")};
    // Declared before the recorder that is handed its address, so it is destroyed after it.
    PianificatoreVirtuale tempo;
    Registratore r(albero, tempo.orologio(), file, &tempo);
    bool scritto = false;
    r.allaFine = [&](bool s) { scritto = s; };
    r.avvia();
    // Just short of the first step at 0.3 s: no block may be in the file yet.
    tempo.avanzaFinoA(0.299);
    EXPECT_FALSE(test::leggiFile(file).contains("=== a"));
    EXPECT_TRUE(tempo.eseguiTutto());  // the steps stop by themselves at the end
    EXPECT_TRUE(r.finita());
    EXPECT_TRUE(scritto);
    // 84 steps of 0.3 s make 25.2 s; the tolerance absorbs the rounding of the repeated sums.
    EXPECT_NEAR(tempo.adesso(), 25.2, 1e-9);
    EXPECT_EQ(test::leggiFile(file), intestazione(true) + "\n=== a 0.3 s ===\n" +
                                         righeBanner("Ciao") +
                                         "\nFine registrazione. Blocchi distinti: 1");
}

TEST_F(Registrazione, changedWindowsAndTheFinalStep_newBlocksInOrder) {
    // The second window, whose text carries the identifier "widget-local-x", gets no block in the
    // expected file.
    albero.finestre = QList<Elemento>{finestra("Ciao"), finestra("widget", "widget-local-x")};
    Registratore r(albero, orologio.orologio());
    registra(r, [&](int passo) {
        if (passo == 10) albero.finestre = QList<Elemento>{finestra("Ciao!")};
        // Step 84 is the one that ends the recording, and its tree is still read. "Ciao" was
        // recorded at 0.3 s and gives no second block; "Ultimo" is new, which makes three with
        // "Ciao!".
        if (passo == 84) albero.finestre = QList<Elemento>{finestra("Ciao"), finestra("Ultimo")};
    });
    EXPECT_EQ(test::leggiFile(file),
              intestazione(true) + "\n=== a 0.3 s ===\n" + righeBanner("Ciao") +
                  "\n=== a 3.0 s ===\n" + righeBanner("Ciao!") + "\n=== a 25.2 s ===\n" +
                  righeBanner("Ultimo") + "\nFine registrazione. Blocchi distinti: 3");
}

TEST_F(Registrazione, withoutTrustOrProcess_headerAndZeroCount) {
    albero.fidatoValore = false;
    albero.processo = false;
    Registratore r(albero, orologio.orologio());
    registra(r);
    EXPECT_EQ(test::leggiFile(file),
              intestazione(false) + "\nFine registrazione. Blocchi distinti: 0");
}

TEST_F(Registrazione, abandonedRecorder_writesNothing_replacementWritesItsOwn) {
    albero.finestre = QList<Elemento>{finestra("Primo")};
    // Held by pointer so that it can be destroyed halfway through its recording.
    auto prima = std::make_unique<Registratore>(albero, orologio.orologio());
    prima->avvia();
    orologio.avanza(0.3);
    prima->passo();
    prima.reset();  // replaced by a second recording
    // One step had already read "Primo", yet no file exists: what a step finds is not written at
    // once.
    EXPECT_FALSE(QFileInfo::exists(file));
    albero.finestre = QList<Elemento>{finestra("Secondo")};
    Registratore seconda(albero, orologio.orologio());
    registra(seconda);
    EXPECT_TRUE(test::leggiFile(file).contains("value=Secondo"));
    EXPECT_FALSE(test::leggiFile(file).contains("value=Primo"));
}

TEST_F(Registrazione, somethingElseAtThePath_isNeitherWrittenNorReplaced) {
    const QString altro = test::casaDiTest() + "/.bashrc";
    ASSERT_TRUE(test::scriviFile(altro, "alias ll='ls -l'\n"));
    // Mode 0600 lacks group and other bits, as a recording does, so the permissions cannot tell
    // this file from one of ours.
    ASSERT_EQ(::chmod(QFile::encodeName(altro).constData(), 0600), 0);
    // Each case puts a different kind of link at the recording's path and returns the system
    // call's result, 0 on success.
    const std::pair<const char*, std::function<int()>> casi[] = {
        {"symbolic link",
         [&] {
             return ::symlink(QFile::encodeName(altro).constData(),
                              QFile::encodeName(file).constData());
         }},
        {"hard link",
         [&] {
             return ::link(QFile::encodeName(altro).constData(),
                           QFile::encodeName(file).constData());
         }},
    };
    for (const auto& [nome, prepara] : casi) {
        SCOPED_TRACE(nome);
        // Takes away the link of the previous case; the file it leads to stays.
        QFile::remove(file);
        ASSERT_EQ(prepara(), 0);
        struct stat prima {};
        // lstat describes the link itself and not its target, so the inode and mode compared below
        // reveal a link that was replaced.
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &prima), 0);
        albero.finestre = QList<Elemento>{finestra("$(touch ~/pwned)")};
        Registratore r(albero, orologio.orologio());
        registra(r);
        EXPECT_EQ(test::leggiFile(altro), "alias ll='ls -l'\n");
        struct stat dopo {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &dopo), 0);
        EXPECT_EQ(dopo.st_ino, prima.st_ino);
        EXPECT_EQ(dopo.st_mode, prima.st_mode);
    }
    // An earlier recording of ours is replaced.
    QFile::remove(file);
    albero.finestre = QList<Elemento>{finestra("Primo")};
    Registratore primo(albero, orologio.orologio());
    registra(primo);
    albero.finestre = QList<Elemento>{finestra("Secondo")};
    Registratore secondo(albero, orologio.orologio());
    registra(secondo);
    EXPECT_TRUE(test::leggiFile(file).contains("value=Secondo"));
}

TEST_F(Registrazione, missingDownloadFolder_ignored) {
    // The third argument overrides the default path. Its folder is not created, and the recording
    // must still run to its end.
    Registratore r(albero, orologio.orologio(),
                   test::casaDiTest() + "/manca/Ciarlino-diagnostica.txt");
    registra(r);
    EXPECT_TRUE(r.finita());
}

// A banner hidden at once never reaches a step: the notifications told of are listed, with
// their time, app, title and whether their banner was closed, before the closing line.
TEST_F(Registrazione, notificheAnnotate_elencateConOraAppTitoloEChiusura) {
    Registratore r(albero, orologio.orologio());
    bool scritto = false;
    r.allaFine = [&scritto](bool s) { scritto = s; };
    EXPECT_EQ(r.secondiRimasti(), 25);
    registra(r, [&](int passo) {
        // Step 10 is 3.0 s and step 20 is 6.0 s, the times expected in the file.
        if (passo == 10) r.annota(QStringLiteral("Messaggi"), QStringLiteral("Tizio"), true);
        // Without an app the line says "app sconosciuta". The quotes and the line break in the
        // title come out escaped, so that an entry stays on one line.
        if (passo == 20) r.annota(std::nullopt, QStringLiteral("a \"b\"\nc"), false);
        // Step 30 is 9.0 s after the start, which leaves 25 - 9 = 16.
        if (passo == 30) EXPECT_EQ(r.secondiRimasti(), 16);
    });
    EXPECT_TRUE(scritto);
    EXPECT_EQ(r.secondiRimasti(), 0);
    EXPECT_EQ(test::leggiFile(file),
              intestazione(true) +
                  "\nNotifiche viste: 2"
                  "\na 3.0 s: app [\"Messaggi\"], titolo [\"Tizio\"], banner chiuso: true"
                  "\na 6.0 s: app sconosciuta, titolo [\"a \\\"b\\\"\\nc\"], banner chiuso: false"
                  "\nFine registrazione. Blocchi distinti: 0");
    // Nothing is added once it has ended.
    r.annota(QStringLiteral("Tardi"), QStringLiteral("Tardi"), true);
    EXPECT_FALSE(test::leggiFile(file).contains("Tardi"));
}
