/*
 * Loads the real shipped characters and checks them against a table of expected joints, then
 * checks their meshes. The fixture's loader writes its log into a list, and the first test
 * compares that log word for word, so an additional warning counts as a failure. The second goes
 * down from character to part file to object and looks for holes in the surface and for vertices
 * outside the declared bounds.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QVector3D>
#include <map>
#include <tuple>

#include "characters3d/personaggio_modello.h"
#include "personaggi_spediti.h"

namespace ciarlino {
namespace {

const QString cartella =
    QDir::cleanPath(QStringLiteral(CIARLINO_DATI_TEST "/../../resources/Personaggi"));

// The joints are kept as the text the loader logs after the name, so a change in that log's
// wording or order has to be made here too.
struct Atteso {
    const char* nome;
    const char* articolazioni;
};

// Each kind with the limbs, ears and tail it has, a head, eyes that blink and a mouth that opens.
const Atteso attesi[] = {
    {"dino", "testa=true mascella=true bocca=false coda=1 gambe=2 braccia=2 orecchie=0 occhi=2"},
    {"gatto", "testa=true mascella=false bocca=true coda=1 gambe=4 braccia=0 orecchie=2 occhi=2"},
    {"cane", "testa=true mascella=false bocca=true coda=1 gambe=4 braccia=0 orecchie=2 occhi=2"},
    {"astronauta",
     "testa=true mascella=false bocca=true coda=0 gambe=2 braccia=2 orecchie=0 occhi=2"},
    {"robot", "testa=true mascella=false bocca=true coda=0 gambe=2 braccia=2 orecchie=1 occhi=2"},
    {"pinguino",
     "testa=true mascella=true bocca=false coda=1 gambe=2 braccia=2 orecchie=0 occhi=2"},
    {"fantasmino",
     "testa=true mascella=false bocca=true coda=1 gambe=0 braccia=2 orecchie=0 occhi=2"},
    {"panda", "testa=true mascella=false bocca=true coda=1 gambe=2 braccia=2 orecchie=2 occhi=2"},
};

class Spediti : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (!QDir(cartella).exists()) GTEST_SKIP() << "no characters in " << cartella.toStdString();
    }
    // Declared before the loader, whose callback writes into it: members are destroyed in reverse
    // order, so the list outlives the loader.
    QStringList righe;
    CaricatorePersonaggi caricatore{cartella, [this](const QString& r) { righe << r; }};
};

TEST_F(Spediti, everyCatalogueCharacter_loadsWholeWithItsRoles) {
    // The table and the shipped list are walked with one index, so they must have the same length
    // and, as checked below, the same order.
    ASSERT_EQ(std::size(attesi), personaggiSpediti.size());
    for (std::size_t i = 0; i < std::size(attesi); ++i) {
        const QString nome = QString::fromUtf8(personaggiSpediti[i]);
        ASSERT_EQ(nome, attesi[i].nome);
        SCOPED_TRACE(attesi[i].nome);
        // The loader is shared by the whole loop; clearing leaves just the lines of this character
        // to compare.
        righe.clear();
        auto p = PersonaggioModello::crea(nome, caricatore, 1);
        ASSERT_TRUE(p);
        // A second request for a character already loaded by crea. It must add no log lines, since
        // the comparison below allows exactly two.
        const auto t = caricatore.carica(nome);
        QStringList file;
        for (const DatiParte& parte : t->dati.parti) {
            // Several parts may use one file, so files are counted once. Two parts drawn from the
            // same file count as 1, both in the log and in nodi.
            if (!file.contains(parte.file)) file << parte.file;
        }
        EXPECT_EQ(
            righe,
            (QStringList{
                QStringLiteral("personaggio %1 caricato: %2 parti").arg(nome).arg(file.size()),
                QStringLiteral("articolazioni %1: %2").arg(nome, attesi[i].articolazioni),
            }));
        EXPECT_EQ(t->nodi.size(), static_cast<std::size_t>(file.size()));
    }
}

// Every object of every part is a closed shell: each edge, with vertices taken by position
// (normals split them), is used once in each direction.
TEST_F(Spediti, everyShell_isClosedAndInsideTheBox) {
    for (const char* spedito : personaggiSpediti) {
        const QString nome = QString::fromUtf8(spedito);
        const auto t = caricatore.carica(nome);
        ASSERT_TRUE(t) << nome.toStdString();
        for (const auto& [file, nodo] : t->nodi) {
            for (const auto& oggetto : nodo->figli()) {
                SCOPED_TRACE((nome + "/" + file + "/" + oggetto->nome).toStdString());
                ASSERT_TRUE(oggetto->geometria);
                const auto dati = oggetto->geometria->triangoli();
                // Gives one number to vertices at the same position. A corner stored three times
                // with three normals gets a single number; a new position gets the map's size
                // before insertion, so 0, 1, 2 and so on. Coordinates must match exactly: a tiny
                // gap between copies counts as an open edge.
                std::map<std::tuple<float, float, float>, int> saldati;
                std::vector<int> indice(dati->posizioni.size());
                for (std::size_t v = 0; v < dati->posizioni.size(); ++v) {
                    const QVector3D& q = dati->posizioni[v];
                    indice[v] = saldati
                                    .emplace(std::make_tuple(q.x(), q.y(), q.z()),
                                             static_cast<int>(saldati.size()))
                                    .first->second;
                    // Stored coordinates are compared without any node transform, with a slack of
                    // 0.05 on height and width; depth is not checked.
                    EXPECT_GE(q.y(), float(t->dati.min[1]) - 0.05f);
                    EXPECT_LE(q.y(), float(t->dati.max[1]) + 0.05f);
                    EXPECT_GE(q.x(), float(t->dati.min[0]) - 0.05f);
                    EXPECT_LE(q.x(), float(t->dati.max[0]) + 0.05f);
                }
                // Gathered over all the object's parts before judging, because the two triangles
                // beside an edge may belong to different materials.
                std::map<std::pair<int, int>, int> lati;
                for (const auto& parte : dati->parti) {
                    // Written as k + 2 so that an incomplete last trio is left out instead of read
                    // past the end.
                    for (std::size_t k = 0; k + 2 < parte.indici.size(); k += 3) {
                        for (int l = 0; l < 3; ++l) {
                            ++lati[{indice[parte.indici[k + l]],
                                    indice[parte.indici[k + (l + 1) % 3]]}];
                        }
                    }
                }
                int aperti = 0;
                for (const auto& [lato, n] : lati) {
                    // find does not insert, whereas the [] operator would add missing edges to the
                    // map being walked.
                    const auto inverso = lati.find({lato.second, lato.first});
                    // One missing triangle leaves three edges without their reverse, so aperti
                    // becomes 3. Counting first gives a single failure per object, not one per
                    // edge.
                    if (n != 1 || inverso == lati.end() || inverso->second != 1) ++aperti;
                }
                EXPECT_EQ(aperti, 0);
            }
        }
    }
}

}  // namespace
}  // namespace ciarlino
