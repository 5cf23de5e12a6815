// The command line, read before anything needs a display.
#include <gtest/gtest.h>

#include "app/riga_di_comando.h"
#include "supporto/nome_caso.h"

namespace ciarlino {
namespace {

using Azione = Comando::Azione;

// One command line and the three fields of the Comando it must give. Rows whose action uses no
// minutes expect 0, and rows without an error expect an empty message, so a value left over by the
// parser fails the row too.
struct CasoRiga {
    const char* nome;
    QStringList argomenti;  // after the program's name
    Azione azione;
    int minuti;
    const char* messaggio;  // with Errore
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CasoRiga; a failure then shows the row's name and not the bytes of the struct.
void PrintTo(const CasoRiga& c, std::ostream* os) { *os << c.nome; }

class Riga : public ::testing::TestWithParam<CasoRiga> {};

TEST_P(Riga, argomenti_comando) {
    const CasoRiga& c = GetParam();
    // The program's name goes first, as in QCoreApplication::arguments(): the row with no
    // arguments still hands over a list of one entry.
    const Comando comando = RigaDiComando::leggi(QStringList{"ciarlino"} + c.argomenti);
    EXPECT_EQ(comando.azione, c.azione);
    EXPECT_EQ(comando.minuti, c.minuti);
    // The whole text is compared, so a new wording in the parser needs the same change in its
    // rows.
    EXPECT_EQ(comando.messaggio, QString::fromUtf8(c.messaggio));
}

// The pause is tried on both sides of its upper limit: 10080, which is 7 × 24 × 60, is taken and
// 10081 refused. "1e3" must not pass as 1000. Two pauses, each valid alone, get the message about
// minutes, while two different actions get the one about a single option.
INSTANTIATE_TEST_SUITE_P(
    Casi, Riga,
    ::testing::Values(
        CasoRiga{"nessuno", {}, Azione::Avvia, 0, ""},
        CasoRiga{"aiuto", {"--help"}, Azione::Aiuto, 0, ""},
        CasoRiga{"aiutoBreve", {"-h"}, Azione::Aiuto, 0, ""},
        // Help wins over anything else on the line, as in every program.
        CasoRiga{"aiutoConAltro", {"--prova", "--help"}, Azione::Aiuto, 0, ""},
        CasoRiga{"versione", {"--version"}, Azione::Versione, 0, ""},
        CasoRiga{"impostazioni", {"--impostazioni"}, Azione::Impostazioni, 0, ""},
        CasoRiga{"prova", {"--prova"}, Azione::Prova, 0, ""},
        CasoRiga{"pausa", {"--pausa", "15"}, Azione::Pausa, 15, ""},
        CasoRiga{"pausaUguale", {"--pausa=90"}, Azione::Pausa, 90, ""},
        CasoRiga{"pausaUnaSettimana", {"--pausa", "10080"}, Azione::Pausa, 10080, ""},
        CasoRiga{"riprendi", {"--riprendi"}, Azione::Riprendi, 0, ""},
        CasoRiga{"sconosciuta",
                 {"--frobnicate"},
                 Azione::Errore,
                 0,
                 "Opzione sconosciuta: --frobnicate"},
        CasoRiga{"sconosciutaBreve", {"-x"}, Azione::Errore, 0, "Opzione sconosciuta: -x"},
        CasoRiga{"argomento", {"ciao"}, Azione::Errore, 0, "Argomento inatteso: ciao"},
        CasoRiga{"dueAzioni",
                 {"--prova", "--riprendi"},
                 Azione::Errore,
                 0,
                 "Una sola opzione per volta, oltre a --help."},
        CasoRiga{"pausaSenzaMinuti",
                 {"--pausa"},
                 Azione::Errore,
                 0,
                 "--pausa vuole un numero di minuti da 1 a 10080."},
        CasoRiga{"pausaZero",
                 {"--pausa", "0"},
                 Azione::Errore,
                 0,
                 "--pausa vuole un numero di minuti da 1 a 10080."},
        CasoRiga{"pausaNegativa",
                 {"--pausa=-5"},
                 Azione::Errore,
                 0,
                 "--pausa vuole un numero di minuti da 1 a 10080."},
        CasoRiga{"pausaTroppoLunga",
                 {"--pausa", "10081"},
                 Azione::Errore,
                 0,
                 "--pausa vuole un numero di minuti da 1 a 10080."},
        CasoRiga{"pausaNonNumero",
                 {"--pausa", "1e3"},
                 Azione::Errore,
                 0,
                 "--pausa vuole un numero di minuti da 1 a 10080."},
        CasoRiga{"pausaDueVolte",
                 {"--pausa", "5", "--pausa", "6"},
                 Azione::Errore,
                 0,
                 "--pausa vuole un numero di minuti da 1 a 10080."}),
    ciarlino::test::NomeDelCaso{});

TEST(RigaDiComando, azioni_nomiDelDesktopEParametri) {
    Comando c;
    c.azione = Azione::Pausa;
    c.minuti = 30;
    EXPECT_EQ(RigaDiComando::nomeAzione(c), "pausa");
    // The braces make a list holding the one value 30, where parentheses would make thirty empty
    // ones.
    EXPECT_EQ(RigaDiComando::parametriAzione(c), QVariantList{30});
    c.azione = Azione::Prova;
    EXPECT_EQ(RigaDiComando::nomeAzione(c), "prova");
    // minuti is still 30 from the pause above: the parameters follow the action, not whether the
    // field is filled.
    EXPECT_TRUE(RigaDiComando::parametriAzione(c).isEmpty());
    c.azione = Azione::Avvia;
    EXPECT_TRUE(RigaDiComando::nomeAzione(c).isEmpty());
}

TEST(RigaDiComando, uso_nomeFissoEOgniOpzione) {
    const QString uso = RigaDiComando::uso();
    EXPECT_TRUE(uso.startsWith("Uso: ciarlino [opzione]\n")) << uso.toStdString();
    // This list is kept by hand, so an option added to the program is checked in the usage text
    // only once it is added here as well.
    for (const char* opzione :
         {"--help", "--version", "--impostazioni", "--prova", "--pausa <MINUTI>", "--riprendi"})
        EXPECT_TRUE(uso.contains(QLatin1String(opzione))) << opzione;
    EXPECT_TRUE(uso.endsWith('\n'));
}

}  // namespace
}  // namespace ciarlino
