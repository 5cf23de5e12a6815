/*
 * Checks how a display name is taken from a desktop entry. The first test feeds entry texts
 * straight to the parser; the second writes entries under a test home, points XDG_DATA_HOME at it
 * and looks names up by id.
 */
#include <gtest/gtest.h>

#include "intake/bus/voci_desktop.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

TEST(VociDesktop, nomeDelGruppoDesktopEntry) {
    struct Caso {
        const char* contenuto;
        std::optional<QString> nome;
    };
    // A name counts only under [Desktop Entry]: the localized key is passed over, spaces around
    // the value are trimmed, the two characters \s become a space, and an empty name gives
    // nullopt.
    const Caso casi[] = {
        {"[Desktop Entry]\nType=Application\nName=Posta\n", QStringLiteral("Posta")},
        {"# commento\n[Desktop Entry]\nName[it]=Posta in arrivo\nName = Posta \n",
         QStringLiteral("Posta")},
        {"[Desktop Action Nuovo]\nName=Nuovo messaggio\n[Desktop Entry]\nName=Posta\n",
         QStringLiteral("Posta")},
        {"[Desktop Entry]\nName=Posta\\sElettronica\n", QStringLiteral("Posta Elettronica")},
        {"[Desktop Entry]\nName=\n", std::nullopt},
        {"[Altro]\nName=Posta\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Caso& c : casi) EXPECT_EQ(nomeInVoceDesktop(c.contenuto), c.nome) << c.contenuto;
}

// The id comes from another program: it must never lead outside the applications folders.
TEST(VociDesktop, idInstallatiEIdPericolosi) {
    const QString casa = test::casaDiTest();
    ASSERT_TRUE(test::scriviFile(casa + "/.local/share/applications/org.example.Posta.desktop",
                                 "[Desktop Entry]\nName=Posta\n"));
    // Sits one level above applications, so "../segreto" names a file that exists: nullopt then
    // shows the id was refused, not that the file was missing.
    ASSERT_TRUE(test::scriviFile(casa + "/.local/share/segreto.desktop",
                                 "[Desktop Entry]\nName=Segreto\n"));
    // Likewise present on disk, so "sotto/dentro" yields nullopt because of the id itself.
    ASSERT_TRUE(test::scriviFile(casa + "/.local/share/applications/sotto/dentro.desktop",
                                 "[Desktop Entry]\nName=Dentro\n"));
    qputenv("XDG_DATA_HOME", (casa + "/.local/share").toUtf8());
    EXPECT_EQ(nomeDaVoceDesktop("org.example.Posta"), "Posta");
    EXPECT_EQ(nomeDaVoceDesktop("org.example.Posta.desktop"), "Posta");
    for (const char* id : {"../segreto", "..", ".hidden", "sotto/dentro", "/etc/passwd", "a b",
                           "org.example.Ignota", "", "x\ny"})
        EXPECT_EQ(nomeDaVoceDesktop(QString::fromUtf8(id)), std::nullopt) << id;
}

}  // namespace
}  // namespace ciarlino
