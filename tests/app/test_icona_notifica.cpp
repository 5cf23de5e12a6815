// The notification's own icon as the bubble gets it: every form a sender may give,
// and every way it can be wrong.
#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include "app/icona_notifica.h"
#include "supporto/nome_caso.h"
#include "supporto/supporto.h"

namespace ciarlino {
namespace {

// Checks how a notification's icon becomes an image from raw pixels, a file, a theme icon or a
// desktop entry, with a null image when the source is unusable. Each case goes through
// immagineIcona, which takes the icon data, the largest side wanted and the folders of desktop
// entries. The raw-pixel cases are a table; the file cases write real files into a temporary
// folder that goes away with the fixture. The theme test changes Qt's icon theme for the whole
// process and puts it back at its end.
constexpr int lato = 64;

// The buffer's size is given apart from the dimensions, so a case can make the two disagree. The
// fill value does not matter, as only the resulting size is checked.
IconaNotifica pixel(int l, int h, int riga, int canali, qsizetype byte, int bit = 8) {
    IconaNotifica i;
    i.larghezza = l;
    i.altezza = h;
    i.byteRiga = riga;
    i.canali = canali;
    i.alfa = canali == 4;
    i.bitPerCampione = bit;
    i.pixel = QByteArray(byte, char(0x80));
    return i;
}

struct CasoPixel {
    const char* nome;
    IconaNotifica icona;
    QSize attesa;  // empty: the bell
};

void PrintTo(const CasoPixel& c, std::ostream* os) { *os << c.nome; }

class PixelIcona : public ::testing::TestWithParam<CasoPixel> {};

TEST_P(PixelIcona, datiGrezzi_immagineSoloSeCoerenti) {
    const QImage i = immagineIcona(GetParam().icona, lato, {});
    // QSize() is -1 by -1, which isEmpty() reports as empty.
    if (GetParam().attesa.isEmpty())
        EXPECT_TRUE(i.isNull());
    else
        EXPECT_EQ(i.size(), GetParam().attesa);
}

// The least data needed is byteRiga × (altezza - 1) + larghezza × canali. For 10 × 2 with 48 bytes
// a row and 4 channels that is 48 + 40 = 88, so 87 bytes are refused. A row of 39 bytes cannot
// hold 10 × 4 = 40. 256 × 128 is reduced to 64 × 32, keeping its proportions, while a side of 513
// is refused even though its 2052 bytes add up.
INSTANTIATE_TEST_SUITE_P(
    Casi, PixelIcona,
    ::testing::Values(
        CasoPixel{"rgba", pixel(48, 48, 192, 4, 48 * 192), QSize(48, 48)},
        CasoPixel{"rgbConRigheLunghe", pixel(10, 5, 32, 3, 32 * 4 + 30), QSize(10, 5)},
        // The last row needs only its own pixels.
        CasoPixel{"ultimaRigaCorta", pixel(10, 2, 48, 4, 48 + 40), QSize(10, 2)},
        CasoPixel{"grande_ridottaAlLato", pixel(256, 128, 1024, 4, 1024 * 128), QSize(64, 32)},
        CasoPixel{"datiCorti", pixel(10, 2, 48, 4, 48 + 39), QSize()},
        CasoPixel{"rigaTroppoCorta", pixel(10, 2, 39, 4, 100), QSize()},
        CasoPixel{"sediciBit", pixel(4, 4, 32, 4, 128, 16), QSize()},
        CasoPixel{"dueCanali", pixel(4, 4, 8, 2, 32), QSize()},
        CasoPixel{"latoZero", pixel(0, 4, 16, 4, 64), QSize()},
        CasoPixel{"latoOltre512", pixel(513, 1, 2052, 4, 2052), QSize()},
        CasoPixel{"alfaSenzaQuartoCanale",
                  [] {
                      IconaNotifica i = pixel(4, 4, 12, 3, 48);
                      // Alpha declared with three channels contradicts itself, though 48 bytes are
                      // right for 4 × 4 × 3.
                      i.alfa = true;
                      return i;
                  }(),
                  QSize()},
        CasoPixel{"nulla", IconaNotifica{}, QSize()}),
    ciarlino::test::NomeDelCaso{});

class FileIcona : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cartella.isValid());
        QImage rossa(20, 10, QImage::Format_ARGB32);
        rossa.fill(Qt::red);
        ASSERT_TRUE(rossa.save(percorso("rossa.png")));
    }
    QString percorso(const QString& nome) const { return cartella.path() + "/" + nome; }
    static IconaNotifica conImmagine(const QString& immagine) {
        IconaNotifica i;
        i.immagine = immagine;
        return i;
    }

    QTemporaryDir cartella;
};

// The 20 × 10 picture is smaller than the 64 allowed and comes back at its own size: images are
// reduced but not enlarged.
TEST_F(FileIcona, percorsoAssolutoOIndirizzoFile_immagine) {
    const QImage i = immagineIcona(conImmagine(percorso("rossa.png")), lato, {});
    ASSERT_EQ(i.size(), QSize(20, 10));
    EXPECT_EQ(i.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(
        immagineIcona(conImmagine(QUrl::fromLocalFile(percorso("rossa.png")).toString()), lato, {})
            .size(),
        QSize(20, 10));
}

TEST_F(FileIcona, fileNonAdatti_campanella) {
    // A file that is not an image, and a PNG whose header claims 100000 × 100000 pixels.
    ASSERT_TRUE(test::scriviFile(percorso("rotta.png"), "non sono un'immagine"));
    // At 4 bytes a pixel the size claimed would take 40 GB, so a file of a few dozen bytes could
    // ask for that much memory.
    QByteArray enorme =
        QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000186a0000186a008060000");
    enorme += QByteArray(64, '\0');
    ASSERT_TRUE(test::scriviFile(percorso("enorme.png"), enorme));
    QDir(cartella.path()).mkdir("cartella.png");
    // Besides broken files the list has a missing one, a folder named like an image, a relative
    // path, a file address naming another host and a web address.
    for (const QString& nome :
         {percorso("rotta.png"), percorso("enorme.png"), percorso("manca.png"),
          percorso("cartella.png"), QStringLiteral("rossa.png"),
          QStringLiteral("file://altro/x.png"), QStringLiteral("http://esempio.it/x.png")}) {
        SCOPED_TRACE(nome.toStdString());
        EXPECT_TRUE(immagineIcona(conImmagine(nome), lato, {}).isNull());
    }
}

TEST_F(FileIcona, tema_nomeSemplice_poiIconaDellAppEVoceDesktop) {
    // A theme of its own for the test, restored afterwards.
    const QStringList percorsiPrima = QIcon::themeSearchPaths();
    const QString temaPrima = QIcon::themeName();
    const QString tema = percorso("icone/prova");
    ASSERT_TRUE(QDir().mkpath(tema + "/32x32/apps"));
    // Qt finds a theme's icons through the folders listed in its index.theme, so the picture alone
    // would not be enough.
    ASSERT_TRUE(test::scriviFile(tema + "/index.theme",
                                 "[Icon Theme]\nName=prova\nDirectories=32x32/apps\n\n"
                                 "[32x32/apps]\nSize=32\nType=Fixed\n"));
    QImage blu(32, 32, QImage::Format_ARGB32);
    blu.fill(Qt::blue);
    ASSERT_TRUE(blu.save(tema + "/32x32/apps/prova-blu.png"));
    // Replaces the search paths, so that icons installed on the machine cannot answer in place of
    // the test's.
    QIcon::setThemeSearchPaths({percorso("icone")});
    QIcon::setThemeName("prova");

    IconaNotifica i;
    i.iconaApp = QStringLiteral("prova-blu");
    QImage img = immagineIcona(i, 32, {});
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.pixelColor(16, 16), QColor(Qt::blue));
    // image-path wins over app_icon.
    i.immagine = percorso("rossa.png");
    EXPECT_EQ(immagineIcona(i, 32, {}).pixelColor(5, 5), QColor(Qt::red));
    // Names that are paths in disguise are no theme names.
    for (const char* nome : {"../prova-blu", "32x32/apps/prova-blu", "", "prova-nessuna"}) {
        SCOPED_TRACE(nome);
        IconaNotifica n;
        n.iconaApp = QString::fromUtf8(nome);
        EXPECT_TRUE(immagineIcona(n, 32, {}).isNull());
    }

    // The desktop entry's icon, by name or by file, in the folders of entries.
    ASSERT_TRUE(QDir().mkpath(percorso("applicazioni")));
    // The second group has an icon of its own; the blue pixel expected below shows that only the
    // main group's Icon counts.
    ASSERT_TRUE(test::scriviFile(percorso("applicazioni/org.prova.Posta.desktop"),
                                 "[Desktop Entry]\nName=Posta\nIcon=prova-blu\n"
                                 "[Desktop Action Nuova]\nIcon=rossa\n"));
    ASSERT_TRUE(test::scriviFile(
        percorso("applicazioni/org.prova.File.desktop"),
        ("[Desktop Entry]\nName=File\nIcon=" + percorso("rossa.png") + "\n").toUtf8()));
    // Lies just outside the folder of entries with a valid icon, so "../segreto" would give an
    // image if the name were simply joined to the folder.
    ASSERT_TRUE(test::scriviFile(percorso("segreto.desktop"), "[Desktop Entry]\nIcon=prova-blu\n"));
    const QStringList cartelle{percorso("applicazioni")};
    const auto daVoce = [&](const char* voce) {
        IconaNotifica n;
        n.voceDesktop = QString::fromUtf8(voce);
        return immagineIcona(n, 32, cartelle);
    };
    EXPECT_EQ(daVoce("org.prova.Posta").pixelColor(16, 16), QColor(Qt::blue));
    EXPECT_EQ(daVoce("org.prova.File").pixelColor(5, 5), QColor(Qt::red));
    for (const char* voce : {"../segreto", "org.prova.Manca", ".nascosta", "a/b"}) {
        SCOPED_TRACE(voce);
        EXPECT_TRUE(daVoce(voce).isNull());
    }

    // The theme belongs to the whole process: left as it is, later tests would look for icons in a
    // folder that has been deleted.
    QIcon::setThemeSearchPaths(percorsiPrima);
    QIcon::setThemeName(temaPrima);
}

}  // namespace
}  // namespace ciarlino
