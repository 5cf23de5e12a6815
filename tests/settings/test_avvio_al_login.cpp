/*
 * Checks how AvvioXdg turns start at login on and off through a desktop entry in an autostart
 * folder. The tests give it a program path and a folder in the emptied test home, then compare
 * what abilita, disabilita and abilitato report with the entry on disk. Entries written by hand
 * show how the state is read, and blocked paths show that failures are reported. The text of the
 * entry is checked through the static voce, and by an outside validator where one is installed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>

#include "settings/avvio_al_login.h"
#include "supporto/nome_caso.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

using test::casaDiTest;
using test::leggiFile;
using test::scriviFile;

class AvvioXdgTest : public ::testing::Test {
protected:
    void SetUp() override { test::svuotaCasaDiTest(); }
    QString cartella() const { return casaDiTest() + "/.config/autostart"; }
    QString voce() const { return cartella() + "/ciarlino.desktop"; }
};

TEST_F(AvvioXdgTest, enableThenDisable_createsAndRemovesTheEntry) {
    AvvioXdg avvio("/usr/bin/ciarlino", cartella());
    EXPECT_FALSE(avvio.abilitato());

    ASSERT_TRUE(avvio.abilita());
    EXPECT_TRUE(avvio.abilitato());
    const QString contenuto = leggiFile(voce());
    EXPECT_TRUE(contenuto.startsWith("[Desktop Entry]\n"));
    // The newlines on both sides make this match a whole line, so extra words after the path would
    // fail.
    EXPECT_TRUE(contenuto.contains("\nExec=/usr/bin/ciarlino\n"));
    EXPECT_TRUE(contenuto.contains("\nType=Application\n"));

    ASSERT_TRUE(avvio.disabilita());
    EXPECT_FALSE(QFileInfo::exists(voce()));
    EXPECT_FALSE(avvio.abilitato());
    // Disabling what is not enabled is not a failure.
    EXPECT_TRUE(avvio.disabilita());
}

struct CasoVoce {
    const char* nome;
    const char* contenuto;
    bool abilitato;
};
void PrintTo(const CasoVoce& c, std::ostream* os) { *os << c.nome; }

// Joins the emptied home of AvvioXdgTest to the parameter; the cases differ just in the entry's
// text.
class VoceEsistente : public AvvioXdgTest, public ::testing::WithParamInterface<CasoVoce> {};

TEST_P(VoceEsistente, readsTheRealState) {
    ASSERT_TRUE(scriviFile(voce(), GetParam().contenuto));
    EXPECT_EQ(AvvioXdg("/usr/bin/ciarlino", cartella()).abilitato(), GetParam().abilitato);
}

// An existing entry counts as on, even an empty one, unless Hidden is true in its [Desktop Entry]
// group. The same key in another group does not count, and spaces round the equals sign or a
// missing last newline do not matter.
INSTANTIATE_TEST_SUITE_P(
    Voci, VoceEsistente,
    ::testing::Values(CasoVoce{"hidden", "[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n",
                               false},
                      CasoVoce{"hiddenSpaced", "[Desktop Entry]\nHidden = true\n", false},
                      CasoVoce{"hiddenFalse", "[Desktop Entry]\nHidden=false\n", true},
                      CasoVoce{"hiddenInOtherGroup",
                               "[Desktop Entry]\nExec=x\n[Desktop Action a]\nHidden=true\n", true},
                      CasoVoce{"hiddenWithoutNewline", "[Desktop Entry]\nHidden=true", false},
                      CasoVoce{"empty", "", true}),
    ciarlino::test::NomeDelCaso{});

TEST_F(AvvioXdgTest, enableOverHiddenEntry_enables) {
    ASSERT_TRUE(scriviFile(voce(), "[Desktop Entry]\nHidden=true\n"));
    AvvioXdg avvio("/usr/bin/ciarlino", cartella());
    ASSERT_TRUE(avvio.abilita());
    EXPECT_TRUE(avvio.abilitato());
    // Enabling has to drop the Hidden line, since an entry that kept it would still read as off.
    EXPECT_FALSE(leggiFile(voce()).contains("Hidden"));
}

TEST_F(AvvioXdgTest, folderThatCannotBeMade_enableFailsAndStateStaysOff) {
    // A file where the autostart folder belongs.
    ASSERT_TRUE(scriviFile(cartella(), "not a folder"));
    AvvioXdg avvio("/usr/bin/ciarlino", cartella());
    EXPECT_FALSE(avvio.abilita());
    EXPECT_FALSE(avvio.abilitato());
}

TEST_F(AvvioXdgTest, entryThatCannotBeRemoved_disableFails) {
    // A folder with content where the entry belongs: neither a file nor removable.
    ASSERT_TRUE(scriviFile(voce() + "/dentro", "x"));
    AvvioXdg avvio("/usr/bin/ciarlino", cartella());
    // Something exists at the entry's path, yet the state is off: a folder is not an entry.
    // Disabling reports failure here, unlike the case where nothing is there to remove.
    EXPECT_FALSE(avvio.abilitato());
    EXPECT_FALSE(avvio.abilita());
    EXPECT_FALSE(avvio.disabilita());
}

struct CasoExec {
    const char* nome;
    const char* programma;
    const char* exec;
};
void PrintTo(const CasoExec& c, std::ostream* os) { *os << c.nome; }

class RigaExec : public ::testing::TestWithParam<CasoExec> {};

// Two layers of escaping meet in the Exec line: quoting puts a backslash before a dollar, quote or
// backslash, then the file format doubles each backslash. So $ ends as two backslashes and $, and
// one backslash ends as four. A newline has just the second layer, becoming a backslash and n, and
// a percent sign is doubled without quotes.
TEST_P(RigaExec, quotesThePathAsTheFormatAsks) {
    const QString voce = QString::fromUtf8(AvvioXdg::voce(QString::fromUtf8(GetParam().programma)));
    EXPECT_TRUE(voce.contains("\nExec=" + QString::fromUtf8(GetParam().exec) + "\n"))
        << voce.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Percorsi, RigaExec,
    ::testing::Values(CasoExec{"plain", "/usr/bin/ciarlino", "/usr/bin/ciarlino"},
                      CasoExec{"space", "/opt/le mie app/ciarlino", "\"/opt/le mie app/ciarlino\""},
                      CasoExec{"percent", "/opt/100%/ciarlino", "/opt/100%%/ciarlino"},
                      CasoExec{"dollar", "/opt/$HOME/ciarlino", "\"/opt/\\\\$HOME/ciarlino\""},
                      CasoExec{"quote", "/opt/a\"b/ciarlino", "\"/opt/a\\\\\"b/ciarlino\""},
                      CasoExec{"backslash", "/opt/a\\b/ciarlino", "\"/opt/a\\\\\\\\b/ciarlino\""},
                      CasoExec{"newline", "/opt/a\nb/ciarlino", "\"/opt/a\\nb/ciarlino\""}),
    ciarlino::test::NomeDelCaso{});

TEST_F(AvvioXdgTest, writtenEntry_passesTheDesktopFileValidator) {
    const QString validatore = QStandardPaths::findExecutable("desktop-file-validate");
    if (validatore.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    // A path with spaces, so the validator also judges a quoted Exec line.
    AvvioXdg avvio("/opt/le mie app/ciarlino", cartella());
    ASSERT_TRUE(avvio.abilita());
    QProcess p;
    p.start(validatore, {voce()});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString()
                               << p.readAllStandardError().toStdString();
}

TEST_F(AvvioXdgTest, defaultFolder_followsXdgConfigHomeOnlyWhenAbsolute) {
    // qgetenv returns its own copy, which the setenv calls below do not change. It is put back at
    // the end, as the variable is shared by the whole process.
    const QByteArray prima = qgetenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", "/altrove/config", 1);
    EXPECT_EQ(AvvioXdg::cartellaPredefinita(), "/altrove/config/autostart");
    setenv("XDG_CONFIG_HOME", "relativa", 1);
    EXPECT_EQ(AvvioXdg::cartellaPredefinita(), QDir::homePath() + "/.config/autostart");
    setenv("XDG_CONFIG_HOME", "", 1);
    EXPECT_EQ(AvvioXdg::cartellaPredefinita(), QDir::homePath() + "/.config/autostart");
    setenv("XDG_CONFIG_HOME", prima.constData(), 1);
}

}  // namespace
}  // namespace ciarlino
