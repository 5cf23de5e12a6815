/*
 * Checks how a material name leads to a palette entry and its key. The helper turns a name into
 * the key it resolves to, or a dash, and the cases compare that with the expected key. The table
 * is checked as well, because a search for keys inside names is clear only while no key contains
 * another.
 */
#include <gtest/gtest.h>

#include "characters3d/tavolozza.h"

namespace ciarlino {
namespace {

QString chiaveDi(const QString& nome) {
    const auto i = voceDelMateriale(nome);
    return i ? QString::fromLatin1(vociTavolozza()[*i].chiave) : QStringLiteral("-");
}

// Entries are told apart by address and not by text, so a key listed twice fails too: a string
// contains itself.
TEST(Tavolozza, noKeyOccursInAnotherKey) {
    const auto voci = vociTavolozza();
    ASSERT_EQ(voci.size(), 29u);
    for (const VoceTavolozza& a : voci) {
        for (const VoceTavolozza& b : voci) {
            if (&a == &b) continue;
            EXPECT_FALSE(QString::fromLatin1(a.chiave).contains(QLatin1String(b.chiave)))
                << a.chiave << " contains " << b.chiave;
        }
    }
}

// Matching is case-sensitive and takes the earliest position: in "neroazzurro", nero starts at 0
// and azzurro at 4.
TEST(Tavolozza, names_askForTheKeyTheyContain) {
    const std::pair<const char*, const char*> casi[] = {
        {"pelo", "pelo"},
        {"pelo_chiaro", "pelo"},
        {"Materiale.pelo.001", "pelo"},
        {"xpelle", "pelle"},
        {"Pelo", "-"},
        {"PELLE", "-"},
        {"", "-"},
        {"pel o", "-"},
        {"spine", "spine"},
        {"accento", "accento"},
        {"interno_bocca", "interno"},
        // Several keys: the one that starts first wins.
        {"rosa_guancia", "rosa"},
        {"guancia_rosa", "guancia"},
        {"rosanero", "rosa"},
        {"neroazzurro", "nero"},
        {"azzurronero", "azzurro"},
        {"lucemetallo", "luce"},
        {"metalloluce", "metallo"},
    };
    for (const auto& [nome, chiave] : casi) EXPECT_EQ(chiaveDi(nome), chiave) << nome;
}

TEST(Tavolozza, everyKey_asksForItself) {
    for (const VoceTavolozza& v : vociTavolozza()) EXPECT_EQ(chiaveDi(v.chiave), v.chiave);
}

}  // namespace
}  // namespace ciarlino
