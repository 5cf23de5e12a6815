/*
 * Loads character templates from a folder of test data and checks the functions that turn names
 * into file paths. Each fixture test starts with a fresh loader whose callback appends every
 * logged line to a list, so a test can compare both the returned template and the log. The loader
 * keeps what it has loaded, so the list is cleared between calls to tell a first load from a
 * repeated one. The path tests at the end need no loader and call the functions directly.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "characters3d/caricatore_personaggi.h"
#include "characters3d/risorse_personaggi.h"

namespace ciarlino {
namespace {

// The macro has to expand to a string literal, because it is joined to the suffix at compile time.
const QString cartella = QStringLiteral(CIARLINO_DATI_TEST "/personaggi");

class Caricatore : public ::testing::Test {
protected:
    QStringList righe;
    // The callback writes into righe, which must stay declared above: it is then built before the
    // loader and destroyed after it.
    CaricatorePersonaggi caricatore{cartella, [this](const QString& r) { righe << r; }};

    // Only the loading lines (the part files' materials are checked elsewhere).
    QStringList righeDiCaricamento() const {
        QStringList r;
        for (const QString& riga : righe) {
            if (riga.startsWith(QLatin1String("personaggio "))) r << riga;
        }
        return r;
    }
};

struct Caso {
    const char* nome;
    bool caricato;
    std::size_t parti;  // distinct part files in the template
    QStringList righe;
};

TEST_F(Caricatore, failureTable_logsTheExactLinesAndCachesOnlySuccesses) {
    // A template counts as loaded when at least one part file loads: manca_una logs its missing
    // part and still succeeds with 2, while nessuna loses both parts and gets no closing line. An
    // empty part list, as in vuota, fails without logging anything.
    const Caso casi[] = {
        {"assente", false, 0, {"personaggio assente: file json non trovato o non valido"}},
        {"json_rotto", false, 0, {"personaggio json_rotto: file json non trovato o non valido"}},
        {"senza_min", false, 0, {"personaggio senza_min: file json non trovato o non valido"}},
        {"tipo_errato", false, 0, {"personaggio tipo_errato: file json non trovato o non valido"}},
        {"perno_corto", false, 0, {"personaggio perno_corto: file json non trovato o non valido"}},
        {"testa_corta", false, 0, {"personaggio testa_corta: file json non trovato o non valido"}},
        {"max_corto", false, 0, {"personaggio max_corto: file json non trovato o non valido"}},
        {"chiave_extra", true, 3, {"personaggio chiave_extra caricato: 3 parti"}},
        {"min_max_due", true, 3, {"personaggio min_max_due caricato: 3 parti"}},
        {"tre", true, 3, {"personaggio tre caricato: 3 parti"}},
        {"manca_una",
         true,
         2,
         {"personaggio manca_una: parte non caricata: coda",
          "personaggio manca_una caricato: 2 parti"}},
        {"doppia", true, 2, {"personaggio doppia caricato: 2 parti"}},
        {"vuota", false, 0, {}},
        {"nessuna",
         false,
         0,
         {"personaggio nessuna: parte non caricata: a",
          "personaggio nessuna: parte non caricata: b"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        righe.clear();
        const auto primo = caricatore.carica(c.nome);
        EXPECT_EQ(primo != nullptr, c.caricato);
        // Only the loading lines are compared here, since a first load may also log about
        // materials; the second call below is compared with the whole list.
        EXPECT_EQ(righeDiCaricamento(), c.righe);
        if (primo) {
            EXPECT_EQ(primo->nodi.size(), c.parti);
        }

        // A template is kept and given again silently; a failure is tried and logged again.
        righe.clear();
        const auto secondo = caricatore.carica(c.nome);
        // Compares pointers, so a success must give back the same object; after a failure both are
        // null.
        EXPECT_EQ(secondo, primo);
        EXPECT_EQ(righe, c.caricato ? QStringList{} : c.righe);
    }
}

TEST_F(Caricatore, namesThatAreNotOneFolder_areNotLookedUp) {
    // "../personaggi/tre" would reach a real description if the name were used as a path.
    for (const char* nome : {"", ".", "..", "../personaggi/tre", "tre/../tre", "/tre"}) {
        righe.clear();
        EXPECT_FALSE(caricatore.carica(nome)) << nome;
        // The whole log is compared, so a refused name gives exactly one line; for the empty name
        // it reads "personaggio : file json non trovato o non valido".
        EXPECT_EQ(righe, QStringList{QStringLiteral("personaggio ") + nome +
                                     QStringLiteral(": file json non trovato o non valido")});
    }
}

TEST_F(Caricatore, template_holdsOneNodePerFileNamedAfterItWithTheFileObjects) {
    const auto t = caricatore.carica("doppia");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->nodi.count("zampa"), 1u);
    const auto& zampa = t->nodi.at("zampa");
    EXPECT_EQ(zampa->nome, "zampa");
    ASSERT_EQ(zampa->figli().size(), 1u);
    EXPECT_EQ(zampa->figli()[0]->nome, "pezzo");
    ASSERT_TRUE(zampa->figli()[0]->geometria);
    // The description keeps its 3 parts although the template has 2 nodes, because parts that name
    // the same file share one node.
    EXPECT_EQ(t->dati.parti.size(), 3u);
    EXPECT_EQ(t->dati.nome, "Prova");
}

TEST_F(Caricatore, precarica_fillsTheCacheAheadOfTheFirstCharacter) {
    caricatore.precarica("tre");
    EXPECT_EQ(righeDiCaricamento(), QStringList{"personaggio tre caricato: 3 parti"});
    // Drops the line logged by precarica, so an empty list afterwards proves that carica was
    // served from the cache.
    righe.clear();
    EXPECT_TRUE(caricatore.carica("tre"));
    EXPECT_TRUE(righe.isEmpty());
}

}  // namespace
}  // namespace ciarlino

namespace ciarlino {
namespace {

TEST(CartellaPersonaggi, default_isTheShareFolderBesideTheBinaries) {
    EXPECT_EQ(
        cartellaPersonaggiPredefinita(),
        QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/ciarlino/Personaggi"));
    // The build tree links the shipped characters there.
    EXPECT_TRUE(QFileInfo::exists(cartellaPersonaggiPredefinita() + "/gatto/gatto.json"));
}

TEST(CartellaPersonaggi, paths_stayInsideTheCharactersFolder) {
    EXPECT_EQ(percorsoDescrizione("/r", "gatto"), "/r/gatto/gatto.json");
    EXPECT_EQ(percorsoParte("/r", "gatto", "coda"), "/r/gatto/coda.obj");
    // The same names are tried as character and as part, since either could otherwise lead out of
    // the folder.
    for (const char* nome : {"", ".", "..", "a/b", "../gatto"}) {
        EXPECT_TRUE(percorsoDescrizione("/r", nome).isEmpty()) << nome;
        EXPECT_TRUE(percorsoParte("/r", "gatto", nome).isEmpty()) << nome;
        EXPECT_TRUE(percorsoParte("/r", nome, "coda").isEmpty()) << nome;
    }
    // A string of one null character is not empty, and has to be built from a QChar because a C
    // string would end there.
    EXPECT_TRUE(percorsoParte("/r", "gatto", QString(QChar(0))).isEmpty());
    // Leading dots alone do not disqualify a name.
    EXPECT_EQ(percorsoParte("/r", "gatto", "..coda"), "/r/gatto/..coda.obj");
}

}  // namespace
}  // namespace ciarlino
