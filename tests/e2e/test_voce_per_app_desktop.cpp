// End-to-end: an app's own reading-aloud choice with the real program on the headless
// desktop and the real speech service (speech-dispatcher with espeak-ng, heard through a
// PulseAudio null sink that the test records).
#include <gtest/gtest.h>

#include <QStandardPaths>

#include "ambiente_voce.h"
#include "desktop_prova.h"

// libdbus keeps a few internal blocks of a connection Qt has closed: not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace ciarlino {
namespace {

constexpr int avvioMs = 20000;
constexpr int soglia = 1500;  // a sample this loud is speech; the null sink's silence is 0

int finestreVisibili(const Desktop& d) {
    const Esito e = d.esegui({"xdotool", "search", "--onlyvisible", "--classname", "ciarlino"});
    return e.codice == 0 ? int(e.uscita.split('\n', Qt::SkipEmptyParts).size()) : 0;
}

TEST(VocePerAppDesktop, vocePerAppSpenta_scenaMutaConLaSceltaGeneraleAccesa) {
    for (const char* programma : {"Xvfb", "dbus-daemon", "notify-send", "xdotool"}) {
        if (QStandardPaths::findExecutable(programma).isEmpty())
            GTEST_SKIP() << programma << " manca: scripts/installa-dipendenze.sh lo installa";
    }
    if (const QString mancanti = test::AmbienteVoce::programmiMancanti(); !mancanti.isEmpty())
        GTEST_SKIP() << "mancano: " << mancanti.toStdString();
    test::AmbienteVoce voce;
    QString errore;
    ASSERT_TRUE(voce.avvia(&errore)) << errore.toStdString();
    Desktop desktop("dunst");
    ASSERT_TRUE(desktop.avviato());

    const QString casa = desktop.casa();
    ASSERT_TRUE(test::scriviFile(casa + "/.config/Ciarlino/impostazioni.json",
                                 R"({"logDiagnostico": true, "leggiAVoce": true,
                                     "vocePerApp": {"Posta": "no"}})"));
    const auto log = [&] { return test::leggiFile(casa + "/Downloads/Ciarlino-log.txt"); };
    QProcessEnvironment ambiente = desktop.ambiente();
    ambiente.insert("SPEECHD_ADDRESS", qEnvironmentVariable("SPEECHD_ADDRESS"));
    ambiente.insert("PULSE_SERVER", qEnvironmentVariable("PULSE_SERVER"));
    // Mesa's llvmpipe leaves a few blocks behind at exit, from a module already unloaded.
    ambiente.insert("ASAN_OPTIONS", "detect_leaks=0");
    QProcess ciarlino;
    ciarlino.setProcessEnvironment(ambiente);
    ciarlino.setProcessChannelMode(QProcess::MergedChannels);
    ciarlino.start(eseguibile, {});
    ASSERT_TRUE(aspetta([&] { return log().contains("Ciarlino avviata"); }, avvioMs));
    // Without a tray the settings window opens: the scene's overlay is the window beyond it.
    ASSERT_TRUE(aspetta(
        [&] {
            return !desktop
                        .esegui({"xdotool", "search", "--onlyvisible", "--name",
                                 "Ciarlino — Impostazioni"})
                        .uscita.isEmpty();
        },
        avvioMs));
    const int prima = finestreVisibili(desktop);

    // The muted voice: the whole scene goes by in silence.
    const qint64 inizio = voce.campioni();
    ASSERT_EQ(
        desktop.esegui({"notify-send", "-a", "Posta", "Tizio", "Ci vediamo alle otto"}).codice, 0);
    ASSERT_TRUE(aspetta([&] { return log().contains("animazione: "); }, avvioMs))
        << log().toStdString();
    ASSERT_TRUE(aspetta([&] { return finestreVisibili(desktop) == prima + 1; }, avvioMs));
    ASSERT_TRUE(aspetta([&] { return finestreVisibili(desktop) == prima; }, 30000));
    EXPECT_LE(voce.picco(inizio, voce.campioni()), soglia) << "la scena di Posta ha parlato";

    // Another app follows the general switch: it is heard.
    const qint64 dopo = voce.campioni();
    ASSERT_EQ(
        desktop.esegui({"notify-send", "-a", "Messaggi", "Caio", "Ci vediamo alle nove"}).codice,
        0);
    EXPECT_TRUE(aspetta([&] { return voce.picco(dopo, voce.campioni()) > soglia; }, avvioMs))
        << "la scena di Messaggi non si sente";
    termina(ciarlino);
}

}  // namespace
}  // namespace ciarlino
