// Fixture files: what they build, and one clear message for each kind of bad data.
#include <gtest/gtest.h>

#include "intake/albero_in_memoria.h"
#include "intake/notifiche_watcher.h"

using namespace ciarlino;

// The first snapshot holds one window with nearly every key and one with only a hash; the second
// turns both flags off and has no windows. Each key left out shows its default.
TEST(Cronologia, buildsTheTreeWithDefaults) {
    const auto c = caricaCronologia(R"({"istantanee": [
        {"t": 0.5, "finestre": [
            {"attributi": {"AXSubrole": "AXNotificationCenterBanner", "AXTitle": 3, "AXValue": true},
             "azioni": ["Close"], "azioniCheFalliscono": ["Close"], "posizioneImpostabile": true,
             "figli": [{}]},
            {"hash": 17}]},
        {"t": 1, "fidato": false, "processo": false}]})",
                                    nullptr);
    // Fatal, because every check below dereferences the result.
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->nascondi.has_value());
    ASSERT_EQ(c->istantanee.size(), 2);
    const Istantanea& prima = c->istantanee[0];
    // Neither key is given in the first snapshot, so both default to true.
    EXPECT_TRUE(prima.fidato && prima.processo);
    ASSERT_TRUE(prima.finestre && prima.finestre->size() == 2);
    const Elemento f = prima.finestre->at(0);
    EXPECT_EQ(f->hash(), 0u);  // its position in the list
    EXPECT_EQ(prima.finestre->at(1)->hash(), 17u);
    // A JSON value that is not a string keeps its text form but is typed `Altro`: the number 3
    // reads "3", and true reads "true".
    EXPECT_EQ(f->attributo(AX::Title)->tipo, ValoreAX::Tipo::Altro);
    EXPECT_EQ(f->attributo(AX::Title)->testo, "3");
    EXPECT_EQ(f->attributo(AX::Value)->testo, "true");
    // An attribute the fixture leaves out has no value at all, which differs from an empty text.
    EXPECT_FALSE(f->attributo(AX::Role).has_value());
    EXPECT_EQ(f->posizioneImpostabile(), true);
    // "Close" is listed under both "azioni" and "azioniCheFalliscono", so the element offers the
    // action, yet performing it reports failure.
    EXPECT_FALSE(f->eseguiAzione("Close"));
    // The children come from "figli", not from "attributi", but are read through the same
    // attribute call as the rest.
    EXPECT_EQ(f->attributo(AX::Children)->elementi.size(), 1);
    // The child is an empty object: without "azioni" its action names are absent, not an empty
    // list.
    EXPECT_FALSE(f->attributo(AX::Children)->elementi[0]->nomiAzioni().has_value());
    EXPECT_EQ(prima.finestre->at(1)->posizioneImpostabile(), false);
    EXPECT_FALSE(c->istantanee[1].fidato || c->istantanee[1].processo);
    // No "finestre" key means no window list, as opposed to a list with no windows.
    EXPECT_FALSE(c->istantanee[1].finestre.has_value());
}

// Each document carries one mistake, and the message must name it with its path where one is
// expected: a bad "azioni" in a nested child is reported at istantanee[0].finestre[0].figli[0]. A
// negative time gets the same message as a missing one.
TEST(Cronologia, badDataNamesWhatIsWrong) {
    struct Caso {
        const char* json;
        const char* messaggio;
    } casi[] = {
        {R"({"istantanee": [)", "JSON non valido"},
        {R"([])", "il documento deve essere un oggetto"},
        {R"({})", "\"istantanee\" deve essere una lista"},
        {R"({"istantanee": [], "extra": 1})", "chiave sconosciuta \"extra\""},
        {R"({"istantanee": [], "nascondi": "sì"})", "\"nascondi\" deve essere un booleano"},
        {R"({"istantanee": [3]})", "istantanee[0]: deve essere un oggetto"},
        {R"({"istantanee": [{}]})", "istantanee[0]: \"t\" deve essere un numero"},
        {R"({"istantanee": [{"t": -1}]})", "istantanee[0]: \"t\" deve essere un numero"},
        {R"({"istantanee": [{"t": 2}, {"t": 1}]})",
         "istantanee[1]: le istantanee devono essere in ordine"},
        {R"({"istantanee": [{"t": 0, "fidato": 1}]})",
         "istantanee[0]: \"fidato\" deve essere un booleano"},
        {R"({"istantanee": [{"t": 0, "finestre": {}}]})",
         "istantanee[0]: \"finestre\" deve essere una lista"},
        {R"({"istantanee": [{"t": 0, "finestre": [{"hash": 1.5}]}]})",
         "istantanee[0].finestre[0]: \"hash\" deve essere un intero non negativo"},
        {R"({"istantanee": [{"t": 0, "finestre": [{"hash": -1}]}]})",
         "\"hash\" deve essere un intero"},
        {R"({"istantanee": [{"t": 0, "finestre": [{"figli": [{"azioni": "Close"}]}]}]})",
         "istantanee[0].finestre[0].figli[0]: \"azioni\" deve essere una lista di testi"},
        {R"({"istantanee": [{"t": 0, "finestre": [{"attributi": {"AXValue": [1]}}]}]})",
         "l'attributo \"AXValue\" deve essere un testo, un numero o un booleano"},
        {R"({"istantanee": [{"t": 0, "finestre": [{"attributes": {}}]}]})",
         "chiave sconosciuta \"attributes\""},
    };
    for (const Caso& c : casi) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check.
        QString errore;
        EXPECT_FALSE(caricaCronologia(c.json, &errore)) << c.json;
        // Only a part of the message has to match, which lets some cases leave out the path or the
        // end of the sentence.
        EXPECT_TRUE(errore.contains(QString::fromUtf8(c.messaggio))) << errore.toStdString();
    }
}
