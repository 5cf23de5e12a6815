/*
 * Checks the character catalogue exposed by settings/personaggio.h against a table written out
 * here by hand. The first test walks both in step, so order, texts and the conversion to and from
 * the raw value are pinned together. The next two cover what the conversion refuses and how the
 * one multi-part emoji is encoded. The last compares the catalogue with the folders on disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QList>

#include "settings/personaggio.h"

namespace ciarlino {
namespace {

// One expected row: the enum value, its raw value, its visible name and its emoji as UTF-8 bytes.
struct Riga {
    Personaggio caso;
    const char* raw;
    const char* nome;
    const char* emojiUtf8;
};

// The rows must stand in the order of tuttiIPersonaggi(), because the first test compares the two
// by index.
const Riga catalogo[] = {
    {Personaggio::dino, "dino", "Dinosauro", "\xF0\x9F\xA6\x96"},
    {Personaggio::gatto, "gatto", "Gattino", "\xF0\x9F\x90\xB1"},
    {Personaggio::cane, "cane", "Cagnolino", "\xF0\x9F\x90\xB6"},
    {Personaggio::astronauta, "astronauta", "Astronauta",
     "\xF0\x9F\xA7\x91\xE2\x80\x8D\xF0\x9F\x9A\x80"},
    {Personaggio::robot, "robot", "Robottino", "\xF0\x9F\xA4\x96"},
    {Personaggio::pinguino, "pinguino", "Pinguino", "\xF0\x9F\x90\xA7"},
    {Personaggio::fantasmino, "fantasmino", "Fantasmino", "\xF0\x9F\x91\xBB"},
    {Personaggio::panda, "panda", "Panda", "\xF0\x9F\x90\xBC"},
};

TEST(Personaggio, everyCase_hasItsTextsAndRoundTripsThroughItsRawValue) {
    // ASSERT rather than EXPECT: the loop indexes both lists with the same i, so it must not run
    // when the lengths differ.
    ASSERT_EQ(tuttiIPersonaggi().size(), std::size(catalogo));
    for (std::size_t i = 0; i < std::size(catalogo); ++i) {
        const Riga& r = catalogo[i];
        SCOPED_TRACE(r.raw);
        EXPECT_EQ(tuttiIPersonaggi()[i], r.caso);
        EXPECT_EQ(rawValue(r.caso), QString::fromUtf8(r.raw));
        EXPECT_EQ(nomeVisibile(r.caso), QString::fromUtf8(r.nome));
        EXPECT_EQ(emoji(r.caso).toUtf8(), QByteArray(r.emojiUtf8));
        EXPECT_EQ(personaggioDaRawValue(rawValue(r.caso)), r.caso);
        EXPECT_EQ(etichetta(r.caso),
                  QString::fromUtf8(r.emojiUtf8) + " " + QString::fromUtf8(r.nome));
    }
}

TEST(Personaggio, textThatIsNotExactlyARawValue_yieldsNone) {
    // Near misses: wrong case, surrounding white space, a visible name in place of the raw value,
    // and "dino" followed by a combining accent. They fail if the lookup starts to trim, fold case
    // or accept a prefix.
    const char* rifiutati[] = {"Panda", "PANDA",   " panda",      "panda ",    "panda\n",
                               "",      "casuale", "predefinito", "Dinosauro", "dino\u0301"};
    for (const char* testo : rifiutati) {
        SCOPED_TRACE(testo);
        EXPECT_EQ(personaggioDaRawValue(QString::fromUtf8(testo)), std::nullopt);
    }
    // The exact text is still accepted, so a lookup that refuses everything cannot pass.
    EXPECT_EQ(personaggioDaRawValue("panda"), Personaggio::panda);
}

TEST(Personaggio, astronautLabel_keepsItsThreeCodePoints) {
    const QString e = emoji(Personaggio::astronauta);
    EXPECT_EQ(e.toUcs4(), (QList<uint>{0x1F9D1, 0x200D, 0x1F680}));
    // The person and the rocket take 4 bytes each and the joiner U+200D takes 3: 4 + 3 + 4 = 11.
    EXPECT_EQ(e.toUtf8().size(), 11);
    EXPECT_EQ(etichetta(Personaggio::astronauta).toUcs4().mid(0, 4),
              (QList<uint>{0x1F9D1, 0x200D, 0x1F680, ' '}));
    for (const Personaggio p : tuttiIPersonaggi()) {
        if (p == Personaggio::astronauta) continue;
        EXPECT_EQ(emoji(p).toUcs4().size(), 1) << rawValue(p).toStdString();
    }
}

// The catalogue and the characters the program ships are the same: each case has its folder
// with its description, and no folder is left out of the catalogue.
TEST(Personaggio, everyCase_isShippedAndEveryShippedCharacterIsACase) {
    const QDir cartella(
        QDir::cleanPath(QStringLiteral(CIARLINO_DATI_TEST "/../../resources/Personaggi")));
    if (!cartella.exists()) GTEST_SKIP() << "no characters in " << cartella.path().toStdString();
    // This local list of raw values hides the table of the same name above.
    QStringList catalogo;
    for (const Personaggio p : tuttiIPersonaggi()) {
        catalogo << rawValue(p);
        EXPECT_TRUE(
            QFileInfo(cartella.filePath(rawValue(p) + "/" + rawValue(p) + ".json")).isFile())
            << rawValue(p).toStdString();
    }
    catalogo.sort();
    // Comparing whole sorted lists catches both a folder without a case and a case without a
    // folder. The sort is needed because the catalogue is not in alphabetical order.
    EXPECT_EQ(cartella.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), catalogo);
}

}  // namespace
}  // namespace ciarlino
