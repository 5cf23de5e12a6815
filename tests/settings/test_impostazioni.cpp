/*
 * These tests drive the settings functions through a replaceable archive and a replaceable random
 * source, and check what is read, what is written and which character is chosen. The fixture's
 * `usa` installs an in-memory archive filled from JSON, the test calls the settings functions, and
 * the archive's record of stored values, written keys and read keys shows the side effects.
 * `fonte` scripts the random draws, so that a random choice has one expected answer. Archive and
 * source are state shared through the settings namespace, so a test sets them before it asks for a
 * choice, and the fixture resets them afterwards.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <deque>
#include <map>

#include "settings/impostazioni.h"
#include "supporto/supporto.h"

namespace ciarlino {

// GoogleTest finds this overload through the namespace of its argument and uses it in failure
// messages, which then show the character's raw text.
void PrintTo(Personaggio p, std::ostream* os) { *os << rawValue(p).toStdString(); }

namespace {

namespace I = Impostazioni;

// Malformed JSON, or JSON whose top level is not an object, gives an empty object without an
// error. A typing mistake in a test literal therefore looks like an empty store.
QJsonObject oggetto(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Each test works on its own in-memory database with the defaults registered.
class ImpostazioniTest : public ::testing::Test {
protected:
    void SetUp() override { usa(QJsonObject()); }
    // The installed random sources capture the fixture or a local variable of a test, so they must
    // not stay in place once the test is over.
    void TearDown() override {
        I::usaFonteCasuale(nullptr);
        I::usaArchivio(nullptr);
    }

    // Ownership passes to the settings, so the raw pointer has to be taken before the move. It is
    // good only until another archive is installed. A test may call this repeatedly to start each
    // case from a fresh archive with an empty record of reads and writes.
    void usa(const QJsonObject& memorizzati) {
        auto nuovo = std::make_unique<ArchivioInMemoria>(memorizzati);
        archivio = nuovo.get();
        I::usaArchivio(std::move(nuovo));
        I::registraPredefiniti();
    }

    // A random source that hands out `valori` in order and counts its calls.
    void fonte(std::deque<quint32> valori) {
        coda = std::move(valori);
        estrazioni = 0;
        I::usaFonteCasuale([this] {
            // Counting comes before the check for an empty queue, so a surplus draw also shows up
            // in the count.
            ++estrazioni;
            if (coda.empty()) {
                // `ADD_FAILURE` records the failure without leaving the function, which is needed
                // here because the lambda must return a value. The 0 that follows is accepted by a
                // bounded draw, so a loop that redraws rejected values still ends.
                ADD_FAILURE() << "the random source was asked more often than expected";
                return quint32(0);
            }
            const quint32 v = coda.front();
            coda.pop_front();
            return v;
        });
    }

    ArchivioInMemoria* archivio = nullptr;
    std::deque<quint32> coda;
    int estrazioni = 0;
};

TEST_F(ImpostazioniTest, firstStart_readsTheDefaultsAndStoresNothing) {
    EXPECT_EQ(I::testo(I::chiaveScelta), QString("dino"));
    EXPECT_TRUE(I::booleano(I::chiaveNascondi));
    EXPECT_TRUE(I::booleano(I::chiave3D));
    EXPECT_FALSE(I::booleano(I::chiaveLeggi));
    EXPECT_FALSE(I::booleano(I::chiaveLog));
    // The line above pins the value to false; this one ties the exported constant to the default
    // that was registered.
    EXPECT_EQ(I::booleano(I::chiaveLog), I::logPredefinito);
    EXPECT_TRUE(I::appViste().isEmpty());
    EXPECT_TRUE(I::perApp().isEmpty());
    // No app, a named app and an app with an empty name must all end at the default character.
    for (const auto& app :
         {std::optional<QString>(), std::optional<QString>("Mail"), std::optional<QString>("")}) {
        EXPECT_EQ(I::scegli(app), Personaggio::dino);
    }
    // The defaults answered the reads above, yet they count neither as stored values nor as
    // writes.
    EXPECT_TRUE(archivio->memorizzati().isEmpty());
    EXPECT_TRUE(archivio->chiaviScritte().isEmpty());
}

// These texts are the keys and values found in existing settings files. Changing one would leave
// the user's stored choice under a name that is no longer read.
TEST_F(ImpostazioniTest, keyTexts_areTheStoredNames) {
    const std::pair<QString, const char*> chiavi[] = {
        {I::chiaveScelta, "personaggio"},
        {I::chiavePerApp, "personaggiPerApp"},
        {I::chiaveAppViste, "appViste"},
        {I::chiaveLeggi, "leggiAVoce"},
        {I::chiaveNascondi, "nascondiBannerOriginale"},
        {I::chiave3D, "grafica3D"},
        {I::chiaveLog, "logDiagnostico"},
        {I::chiaveSilenziate, "appSilenziate"},
        {I::chiaveVocePerApp, "vocePerApp"},
        {I::chiavePausa, "pausaFino"},
        {I::chiaveDimensione, "dimensione"},
        {I::chiaveSoloTitolo, "soloAppETitolo"},
        {I::chiaveIconaPropria, "iconaDellaNotifica"},
        {I::voceSi, "si"},
        {I::voceNo, "no"},
        {I::casuale, "casuale"},
        {I::predefinito, "predefinito"},
    };
    for (const auto& [costante, testo] : chiavi) EXPECT_EQ(costante, QString(testo));
}

TEST_F(ImpostazioniTest, typedReads_acceptOnlyTheirOwnTypeAndFallBackToTheDefault) {
    usa(oggetto(R"({"grafica3D": "false", "leggiAVoce": 1, "nascondiBannerOriginale": false,
                    "personaggio": 3, "nome": "x", "lista": ["a", 1], "vuota": [],
                    "diz": {"a": 1}, "nonDiz": ["a"]})"));
    EXPECT_TRUE(I::booleano(I::chiave3D));         // a text is not a Boolean: default true
    EXPECT_FALSE(I::booleano(I::chiaveLeggi));     // a number is not a Boolean: default false
    EXPECT_FALSE(I::booleano(I::chiaveNascondi));  // a stored value wins over the default
    // A Boolean with neither a stored value nor a default reads as false, whereas a missing text
    // further down reads as `nullopt`.
    EXPECT_FALSE(I::booleano("assente"));
    EXPECT_EQ(I::testo(I::chiaveScelta), QString("dino"));
    EXPECT_EQ(I::testo("nome"), QString("x"));
    EXPECT_EQ(I::testo("assente"), std::nullopt);
    // One element that is not text rejects the whole list. An empty list is a valid value and
    // stays distinct from `nullopt`.
    EXPECT_EQ(I::d().listaDiTesti("lista"), std::nullopt);
    EXPECT_EQ(I::d().listaDiTesti("vuota"), QStringList());
    EXPECT_EQ(I::d().dizionario("diz"), oggetto(R"({"a": 1})"));
    EXPECT_EQ(I::d().dizionario("nonDiz"), std::nullopt);
}

// The map is taken whole or not at all: a number or a null for Slack also discards the valid entry
// for Mail.
TEST_F(ImpostazioniTest, perApp_readsEmptyUnlessEveryValueIsText) {
    const std::pair<const char*, std::map<QString, QString>> casi[] = {
        {R"({})", {}},
        {R"({"personaggiPerApp": {"Mail": "gatto", "Slack": "casuale"}})",
         {{"Mail", "gatto"}, {"Slack", "casuale"}}},
        {R"({"personaggiPerApp": {"Mail": "gatto", "Slack": 3}})", {}},
        {R"({"personaggiPerApp": {"Mail": "gatto", "Slack": null}})", {}},
        {R"({"personaggiPerApp": ["Mail", "gatto"]})", {}},
        {R"({"personaggiPerApp": "gatto"})", {}},
    };
    for (const auto& [memorizzati, atteso] : casi) {
        SCOPED_TRACE(memorizzati);
        usa(oggetto(memorizzati));
        EXPECT_EQ(I::perApp().toStdMap(), atteso);
    }
}

// A file written before the per-app, pause, size and privacy choices existed.
TEST_F(ImpostazioniTest, olderFile_readsUnchangedWithTheNewChoicesAtTheirDefaults) {
    const QJsonObject vecchio = oggetto(
        R"({"personaggio": "gatto", "personaggiPerApp": {"Mail": "cane"}, "appViste": ["Mail"],
            "leggiAVoce": true, "nascondiBannerOriginale": false, "grafica3D": false,
            "logDiagnostico": true})");
    usa(vecchio);
    const QDateTime adesso(QDate(2026, 3, 10), QTime(14, 0));
    for (const auto& app : {std::optional<QString>(), std::optional<QString>("Mail")}) {
        EXPECT_FALSE(I::silenziata(app));
        EXPECT_EQ(I::vocePerApp(app), I::predefinito);
        // With no per-app voice entry the answer comes from the general `leggiAVoce`, which is
        // true in this file.
        EXPECT_TRUE(I::leggiAVocePer(app));
    }
    EXPECT_EQ(I::pausaFino(adesso), std::nullopt);
    EXPECT_EQ(I::dimensione(), 100);
    EXPECT_FALSE(I::booleano(I::chiaveSoloTitolo));
    EXPECT_TRUE(I::booleano(I::chiaveIconaPropria));
    EXPECT_EQ(I::scegli(QStringLiteral("Mail")), Personaggio::cane);
    // Reading must not migrate the file: the stored object stays equal to the old one, with no new
    // keys added.
    EXPECT_EQ(archivio->memorizzati(), vecchio);
    EXPECT_TRUE(archivio->chiaviScritte().isEmpty());
}

TEST_F(ImpostazioniTest, newChoices_mistypedValuesReadAsTheirDefaults) {
    const QDateTime adesso(QDate(2026, 3, 10), QTime(14, 0));
    // The rows mix wrong JSON types with values of the right type but wrong content: a date that
    // does not parse, sizes outside the allowed set, and "NO", which differs from "no" only in
    // case.
    const char* casi[] = {
        R"({"appSilenziate": "Mail", "vocePerApp": ["Mail", "no"], "pausaFino": 3,
            "dimensione": "200", "soloAppETitolo": "true", "iconaDellaNotifica": 0})",
        R"({"appSilenziate": [1, "Mail"], "vocePerApp": {"Mail": false},
            "pausaFino": "domani", "dimensione": 175})",
        R"({"appSilenziate": {"Mail": true}, "vocePerApp": {"Mail": "NO"},
            "pausaFino": "", "dimensione": -100})",
    };
    for (const char* memorizzati : casi) {
        SCOPED_TRACE(memorizzati);
        usa(oggetto(memorizzati));
        EXPECT_FALSE(I::silenziata(QStringLiteral("Mail")));
        // This check is the one that shows an entry was ignored. The next one expects false, which
        // an accepted "no" would give as well.
        EXPECT_EQ(I::vocePerApp(QStringLiteral("Mail")), I::predefinito);
        EXPECT_FALSE(I::leggiAVocePer(QStringLiteral("Mail")));
        EXPECT_EQ(I::pausaFino(adesso), std::nullopt);
        EXPECT_EQ(I::dimensione(), 100);
        EXPECT_FALSE(I::booleano(I::chiaveSoloTitolo));
        EXPECT_TRUE(I::booleano(I::chiaveIconaPropria));
    }
}

TEST_F(ImpostazioniTest, perAppChoices_writtenAndReadBack) {
    I::impostaSilenziata("Slack", true);
    I::impostaSilenziata("Mail", true);
    // The repeated call must not add a second entry; the stored list at the end holds Mail once.
    I::impostaSilenziata("Mail", true);
    EXPECT_TRUE(I::silenziata(QStringLiteral("Mail")));
    EXPECT_FALSE(I::silenziata(std::nullopt));
    I::impostaSilenziata("Slack", false);
    I::impostaVocePerApp("Mail", I::voceNo);
    I::impostaVocePerApp("Slack", I::voceSi);
    I::impostaBooleano(I::chiaveLeggi, true);
    // The entry "no" wins over the general true, while Altra, which has no entry, follows the
    // general value. After the general value turns false, "si" wins for Slack, and a call without
    // an app follows the general value.
    EXPECT_FALSE(I::leggiAVocePer(QStringLiteral("Mail")));
    EXPECT_TRUE(I::leggiAVocePer(QStringLiteral("Altra")));
    I::impostaBooleano(I::chiaveLeggi, false);
    EXPECT_TRUE(I::leggiAVocePer(QStringLiteral("Slack")));
    EXPECT_FALSE(I::leggiAVocePer(std::nullopt));
    // Slack has left the silenced list but keeps its voice entry. `leggiAVoce` is stored as false
    // although that equals the default, because it was set explicitly.
    EXPECT_EQ(archivio->memorizzati(),
              oggetto(R"({"appSilenziate": ["Mail"], "vocePerApp": {"Mail": "no", "Slack": "si"},
                          "leggiAVoce": false})"));
}

TEST_F(ImpostazioniTest, pausa_finoAllIstanteScritto) {
    const QDateTime adesso = QDateTime(QDate(2026, 3, 10), QTime(14, 0), Qt::UTC);
    I::impostaPausa(adesso.addSecs(900));
    // The end is stored as UTC text with milliseconds: 14:00 plus 900 seconds gives 14:15:00.000Z.
    EXPECT_EQ(archivio->memorizzati().value("pausaFino").toString(), "2026-03-10T14:15:00.000Z");
    EXPECT_EQ(I::pausaFino(adesso), adesso.addSecs(900));
    // The end itself is excluded: at 899 seconds the pause still holds, at 900 it is over.
    EXPECT_EQ(I::pausaFino(adesso.addSecs(899)), adesso.addSecs(900));
    EXPECT_EQ(I::pausaFino(adesso.addSecs(900)), std::nullopt);
    I::togliPausa();
    // `adesso` lies before the stored end, so `nullopt` here comes from the removal and not from
    // the pause running out.
    EXPECT_EQ(I::pausaFino(adesso), std::nullopt);
    // Tomorrow morning, also from just before midnight.
    const QDateTime sera(QDate(2026, 3, 10), QTime(23, 59));
    EXPECT_EQ(I::domaniMattina(sera), QDateTime(QDate(2026, 3, 11), QTime(8, 0)));
    // Tomorrow means the next calendar date, even after midnight: 00:30 on the 11th gives 8:00 on
    // the 12th, not the morning seven and a half hours away.
    const QDateTime notte(QDate(2026, 3, 11), QTime(0, 30));
    EXPECT_EQ(I::domaniMattina(notte), QDateTime(QDate(2026, 3, 12), QTime(8, 0)));
}

TEST_F(ImpostazioniTest, dimensione_soloLeTreAmmesse) {
    for (const int d : {100, 150, 200}) {
        I::d().impostaNumero(I::chiaveDimensione, d);
        EXPECT_EQ(I::dimensione(), d);
    }
    // The number is written directly under the key, so a value outside the set can reach the
    // store. 150.5 must fall back to 100 and not be truncated to the valid 150.
    I::d().impostaNumero(I::chiaveDimensione, 150.5);
    EXPECT_EQ(I::dimensione(), 100);
}

TEST_F(ImpostazioniTest, writes_replaceTheWholeValue) {
    I::impostaPerApp({{"Mail", "gatto"}, {"Slack", "predefinito"}});
    // Mail is missing from the second map and must disappear, since a write does not merge with
    // the old value.
    I::impostaPerApp({{"Slack", "cane"}});
    EXPECT_EQ(I::perApp().toStdMap(), (std::map<QString, QString>{{"Slack", "cane"}}));
    // The list is stored in the order given; sorting happens in `ricordaApp`.
    I::impostaAppViste({"B", "A"});
    EXPECT_EQ(I::appViste(), (QStringList{"B", "A"}));
    EXPECT_EQ(archivio->memorizzati(),
              oggetto(R"({"personaggiPerApp": {"Slack": "cane"}, "appViste": ["B", "A"]})"));
}

struct CasoScelta {
    const char* memorizzati;
    // `nullopt` means that no app is known. An empty name is different: it is looked up like other
    // names and can have its own entry.
    std::optional<QString> app;
    std::deque<quint32> casuali;  // exactly the draws the choice must make
    Personaggio atteso;
};

TEST_F(ImpostazioniTest, scegli_followsTheAppEntryThenTheGeneralChoice) {
    // A usable app entry wins. "predefinito", an unknown name, a wrong capital, a missing entry or
    // a map spoiled by one number lead to the general choice, and an unusable general choice leads
    // to dino. With eight characters a draw is reduced modulo 8 to a position in the catalogue, so
    // 4 gives robot, 5 pinguino and 7 panda.
    const CasoScelta casi[] = {
        {R"({"personaggiPerApp": {"Mail": "gatto"}, "personaggio": "cane"})",
         "Mail",
         {},
         Personaggio::gatto},
        {R"({"personaggiPerApp": {"Mail": "predefinito"}, "personaggio": "cane"})",
         "Mail",
         {},
         Personaggio::cane},
        {R"({"personaggiPerApp": {"Mail": "predefinito"}, "personaggio": "casuale"})",
         "Mail",
         {5},
         Personaggio::pinguino},
        {R"({"personaggiPerApp": {"Mail": "casuale"}, "personaggio": "cane"})",
         "Mail",
         {4},
         Personaggio::robot},
        {R"({"personaggiPerApp": {"Mail": "drago"}, "personaggio": "panda"})",
         "Mail",
         {},
         Personaggio::panda},
        {R"({"personaggiPerApp": {"Mail": "Gatto"}, "personaggio": "panda"})",
         "Mail",
         {},
         Personaggio::panda},
        {R"({"personaggiPerApp": {"Mail": "gatto", "Slack": 2}, "personaggio": "panda"})",
         "Mail",
         {},
         Personaggio::panda},
        {R"({"personaggiPerApp": {"Mail": "gatto"}, "personaggio": "panda"})",
         "mail",
         {},
         Personaggio::panda},
        {R"({"personaggiPerApp": {"Mail": "gatto"}, "personaggio": "panda"})",
         std::nullopt,
         {},
         Personaggio::panda},
        {R"({"personaggiPerApp": {"": "gatto"}})", "", {}, Personaggio::gatto},
        {R"({"personaggio": "casuale"})", std::nullopt, {7}, Personaggio::panda},
        {R"({"personaggio": "drago"})", "Mail", {}, Personaggio::dino},
        {R"({"personaggio": ""})", "Mail", {}, Personaggio::dino},
        {R"({"personaggio": 3})", "Mail", {}, Personaggio::dino},
        {R"({"personaggio": "astronauta"})", "Mail", {}, Personaggio::astronauta},
    };
    for (const CasoScelta& c : casi) {
        SCOPED_TRACE(std::string(c.memorizzati) + " app=" + c.app.value_or("<none>").toStdString());
        usa(oggetto(c.memorizzati));
        fonte(c.casuali);
        EXPECT_EQ(I::scegli(c.app), c.atteso);
        // The scripted source reports a draw too many; this count also catches a draw too few,
        // such as a random entry that was not honoured.
        EXPECT_EQ(estrazioni, int(c.casuali.size()));
        EXPECT_TRUE(archivio->chiaviScritte().isEmpty());
    }
}

TEST_F(ImpostazioniTest, scegliWithoutApp_neverReadsThePerAppChoices) {
    usa(oggetto(R"({"personaggiPerApp": {"Mail": "gatto"}})"));
    // The call without an app has to come first, because the archive's record of read keys
    // accumulates and the second call adds the per-app key.
    I::scegli(std::nullopt);
    EXPECT_FALSE(archivio->chiaviLette().contains(I::chiavePerApp));
    I::scegli(QString("Mail"));
    EXPECT_TRUE(archivio->chiaviLette().contains(I::chiavePerApp));
}

struct CasoRicorda {
    const char* memorizzati;
    // UTF-8 bytes, decoded with `fromUtf8` before the call, while the stored side uses JSON
    // escapes.
    const char* app;
    std::optional<QStringList> scritto;  // none: nothing may be written
};

TEST_F(ImpostazioniTest, ricordaApp_addsNewNamesInCodePointOrderAfterNormalisation) {
    const CasoRicorda casi[] = {
        {R"({})", "Mail", QStringList{"Mail"}},
        {R"({"appViste": ["Mail"]})", "Mail", std::nullopt},
        // A known name leaves even an unsorted list alone; a new one sorts it.
        {R"({"appViste": ["Zoom", "Mail"]})", "Zoom", std::nullopt},
        {R"({"appViste": ["Zoom", "Mail"]})", "Adium", QStringList{"Adium", "Mail", "Zoom"}},
        // Case-sensitive: capitals come before small letters.
        {R"({"appViste": ["mail"]})", "Zoom", QStringList{"Zoom", "mail"}},
        // Canonically equivalent names are the same app; names are stored as given.
        {R"({"appViste": ["Caf\u00e9"]})", "Cafe\u0301", std::nullopt},
        {R"({"appViste": ["Cafez"]})", "Cafe\u0301s", QStringList{"Cafez", "Cafe\u0301s"}},
        // Code points, not UTF-16 units: U+FF21 comes before U+1F600.
        {R"({"appViste": ["\uff21pp"]})", "\U0001F600pp", QStringList{"\uff21pp", "\U0001F600pp"}},
        {R"({"appViste": ["\ud83d\ude00pp"]})", "\uff21pp",
         QStringList{"\uff21pp", "\U0001F600pp"}},
        // A mistyped list reads as empty.
        {R"({"appViste": ["Mail", 3]})", "Zoom", QStringList{"Zoom"}},
        {R"({"appViste": "Mail"})", "Zoom", QStringList{"Zoom"}},
        {R"({})", "", QStringList{""}},
    };
    for (const CasoRicorda& c : casi) {
        SCOPED_TRACE(std::string(c.memorizzati) + " + " + c.app);
        usa(oggetto(c.memorizzati));
        I::ricordaApp(QString::fromUtf8(c.app));
        if (c.scritto) {
            // Comparing the whole record demands a single write, and to this key alone.
            EXPECT_EQ(archivio->chiaviScritte(), QStringList{I::chiaveAppViste});
            EXPECT_EQ(I::appViste(), *c.scritto);
        } else {
            EXPECT_TRUE(archivio->chiaviScritte().isEmpty());
        }
    }
}

TEST_F(ImpostazioniTest, appNames_areCutToAHundredCharactersForListAndChoice) {
    const QString lungo = QString(10'000, u'x');
    const QString cento = QString(100, u'x');
    I::ricordaApp(lungo);
    EXPECT_EQ(I::appViste(), QStringList{cento});
    // 101 characters are cut back to the same 100, so the name counts as already known.
    I::ricordaApp(cento + "y");  // the same name once cut: nothing written
    EXPECT_EQ(archivio->chiaviScritte().size(), 1);

    // A character beyond U+FFFF is kept whole or not at all.
    const QString emoji = QString(99, u'a') + QString::fromUtf8("\U0001F600\U0001F600");
    I::ricordaApp(emoji);
    EXPECT_EQ(I::appViste(),
              (QStringList{QString(99, u'a') + QString::fromUtf8("\U0001F600"), cento}));

    // The per-app choice made for the listed (cut) name applies to the long name.
    I::impostaPerApp({{cento, QStringLiteral("gatto")}});
    // The choice must cut the name in the same way as the list does, or the lookup with 10,000
    // characters would miss the entry stored under 100.
    EXPECT_EQ(I::scegli(lungo), Personaggio::gatto);
}

TEST_F(ImpostazioniTest, appsSeen_keepTheNewestAndThoseWithAChoice) {
    QJsonArray vecchie;
    QJsonObject scelte;
    QStringList nomi;
    for (int i = 0; i < I::massimoAppViste; ++i) {
        // Padding the number to three digits makes the sorted order equal to the numeric order, so
        // the list starts out full and sorted.
        nomi.append(QStringLiteral("Vecchia%1").arg(i, 3, 10, QLatin1Char('0')));
        vecchie.append(nomi.back());
    }
    // A per-app choice protects these two from removal, although they stand first in the list.
    scelte.insert(nomi[0], "cane");
    scelte.insert(nomi[1], "robot");
    QJsonObject memorizzati;
    memorizzati.insert(I::chiaveAppViste, vecchie);
    memorizzati.insert(I::chiavePerApp, scelte);
    usa(memorizzati);
    // Seen again in this run: newer than every other old one.
    I::ricordaApp(nomi[2]);
    I::ricordaApp(nomi[3]);
    I::ricordaApp(nomi[2]);

    // The list is full, so each new name pushes an old one out. Names 0 and 1 have a choice and 2
    // and 3 were seen again, which leaves 4 and then 5 to go.
    I::ricordaApp("Nuova1");
    I::ricordaApp("Nuova2");
    const QStringList viste = I::appViste();
    EXPECT_EQ(viste.size(), I::massimoAppViste);
    for (const QString& tenuta :
         {nomi[0], nomi[1], nomi[2], nomi[3], QString("Nuova1"), QString("Nuova2")})
        EXPECT_TRUE(viste.contains(tenuta)) << tenuta.toStdString();
    // Of the old ones not seen since the start, the first in the list went first.
    EXPECT_FALSE(viste.contains(nomi[4]));
    EXPECT_FALSE(viste.contains(nomi[5]));
    EXPECT_TRUE(viste.contains(nomi[6]));
    // `QString` compares by UTF-16 units, which agrees with code point order here because the
    // names are plain ASCII.
    EXPECT_TRUE(std::is_sorted(viste.begin(), viste.end()));
}

TEST_F(ImpostazioniTest, threeHundredLongAppNames_keepTheSettingsFileSmall) {
    test::svuotaCasaDiTest();
    const QString percorso = test::casaDiTest() + "/impostazioni.json";
    // This replaces the fixture's in-memory archive with one backed by a real file, so `archivio`
    // must not be used in the rest of the test.
    I::usaArchivio(std::make_unique<ArchivioJson>(percorso));
    // The number in front keeps the names distinct after the cut to 100 characters.
    for (int i = 0; i < 300; ++i)
        I::ricordaApp(QString::number(i) + QString(10'000, QChar(u'a' + i % 26)));
    EXPECT_EQ(I::appViste().size(), 300);
    // 300 names of 100 ASCII characters take about 30,000 bytes plus JSON punctuation, well below
    // 65,536. Uncut they would need about 3 MB.
    EXPECT_LT(QFileInfo(percorso).size(), 64 * 1024);
}

struct CasoEstrazione {
    quint32 limite;
    // The values the source returns in turn; the draw must use up the whole list, rejected values
    // included.
    std::deque<quint32> valori;
    quint32 atteso;
};

TEST_F(ImpostazioniTest, boundedDraw_rejectsTheSourcesBiasedTail) {
    // A value is accepted below the largest multiple of the limit that fits in 2^32, then reduced
    // modulo the limit. For 7 the remainder of 2^32 is 4, so values from 0xFFFFFFFC up are
    // rejected and 10 gives 3. For 3 only 0xFFFFFFFF is rejected. For 0x80000001 just one multiple
    // fits, so almost half of the range is rejected.
    const CasoEstrazione casi[] = {
        {8, {0xFFFFFFFFu}, 7},  // 8 divides 2^32: nothing is rejected
        {7, {0xFFFFFFFCu, 0xFFFFFFFFu, 10}, 3},
        {7, {0xFFFFFFFBu}, 6},  // the last accepted value
        {3, {0xFFFFFFFFu, 0xFFFFFFFEu}, 2},
        {0x80000001u, {0x80000001u, 0xFFFFFFFFu, 0x80000000u}, 0x80000000u},
        {1, {123}, 0},
    };
    for (const CasoEstrazione& c : casi) {
        SCOPED_TRACE(c.limite);
        // This local queue hides the fixture's `coda`; the source is passed in directly and not
        // installed in the settings.
        std::deque<quint32> coda = c.valori;
        const quint32 r = estrazioneLimitata(c.limite, [&] {
            const quint32 v = coda.front();
            coda.pop_front();
            return v;
        });
        EXPECT_EQ(r, c.atteso);
        // A value left over would mean that an earlier one was accepted when it had to be
        // rejected.
        EXPECT_TRUE(coda.empty());
    }
}

TEST_F(ImpostazioniTest, randomChoice_indexesTheCatalogueAndComesUpEvenly) {
    I::impostaTesto(I::chiaveScelta, I::casuale);
    fonte({0, 1, 2, 3, 4, 5, 6, 7});
    // The draws 0 to 7 must give the characters in catalogue order, which fixes the link between
    // draw and position.
    for (const Personaggio p : tuttiIPersonaggi()) EXPECT_EQ(I::scegli(std::nullopt), p);

    // A fixed xorshift sequence stands in for the system source.
    quint32 stato = 2463534242u;
    I::usaFonteCasuale([&stato] {
        // The state must start from a nonzero value, because xorshift maps zero to itself. The
        // fixed start gives the same counts on each run, so the tolerance below cannot fail by
        // chance.
        stato ^= stato << 13;
        stato ^= stato >> 17;
        stato ^= stato << 5;
        return stato;
    });
    std::map<Personaggio, int> conteggi;
    // Hides the fixture's counter of the same name, which the source installed here does not
    // update.
    const int estrazioni = 80000;
    for (int i = 0; i < estrazioni; ++i) ++conteggi[I::scegli(std::nullopt)];
    for (const Personaggio p : tuttiIPersonaggi()) {
        // Expected 10000 each, standard deviation about 94.
        EXPECT_NEAR(conteggi[p], estrazioni / 8, 500) << rawValue(p).toStdString();
    }
}

TEST_F(ImpostazioniTest, systemSource_bringsUpEveryCharacter) {
    I::impostaPerApp({{"Mail", I::casuale}});
    std::map<Personaggio, int> conteggi;
    // These draws are not scripted, but with even chances the probability of missing one of eight
    // characters in 2000 draws is about 8 × (7/8)^2000, far too small to matter.
    for (int i = 0; i < 2000; ++i) ++conteggi[I::scegli(QString("Mail"))];
    EXPECT_EQ(conteggi.size(), 8u);
}

}  // namespace
}  // namespace ciarlino
