// The voice on the real speech service: speech-dispatcher with espeak-ng, heard through a
// PulseAudio null sink that the test records.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <memory>

#include "ambiente_voce.h"
#include "presentation/speechd/motore_speechd.h"
#include "presentation/voce.h"
#include "supporto/supporto.h"

// libspeechd 0.11 leaks its error text (a glib printf) when a connection attempt fails.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:spd_open2\nleak:__vasprintf_internal\n";
}

namespace ciarlino {
namespace {

using test::AmbienteVoce;

const QString lungo = QStringLiteral(
    "Buongiorno. Questo è un messaggio molto lungo, letto ad alta voce per provare che la voce "
    "si ferma davvero quando le si chiede di fermarsi, e che un nuovo testo interrompe subito "
    "quello precedente. Uno, due, tre, quattro, cinque, sei, sette, otto, nove, dieci.");

constexpr int soglia = 1500;  // a sample this loud is speech; the null sink's silence is 0

class VoceReale : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        mancanti_ = AmbienteVoce::programmiMancanti();
        if (!mancanti_.isEmpty()) return;
        ambiente_ = new AmbienteVoce();
        QString errore;
        avviato_ = ambiente_->avvia(&errore);
        errore_ = errore;
    }
    static void TearDownTestSuite() {
        delete ambiente_;
        ambiente_ = nullptr;
    }

    void SetUp() override {
        if (!mancanti_.isEmpty()) GTEST_SKIP() << "not installed: " << mancanti_.toStdString();
        ASSERT_TRUE(avviato_) << errore_.toStdString();
        auto motore = std::make_unique<MotoreSpeechd>();
        motore_ = motore.get();
        voce_ = std::make_unique<Voce>(std::move(motore), [] { return QStringList{"it-IT"}; });
        // The engine reaches the service only for a text, or when asked to.
        motore_->collega();
        ASSERT_TRUE(motore_->attendiConnessione(std::chrono::seconds(15)))
            << "no connection to the private speech-dispatcher";
    }

    // True when the recording holds speech from sample `da` on, within `ms`.
    bool suonaDa(qint64 da, int ms) {
        return test::aspetta([&] { return ambiente_->picco(da, ambiente_->campioni()) > soglia; },
                             ms);
    }
    // The loudest sample over the next `ms` milliseconds of recording.
    int piccoPer(int ms) {
        const qint64 da = ambiente_->campioni();
        QThread::msleep(ms);
        return ambiente_->picco(da, ambiente_->campioni());
    }

    static AmbienteVoce* ambiente_;
    static QString mancanti_;
    static bool avviato_;
    static QString errore_;
    MotoreSpeechd* motore_ = nullptr;
    std::unique_ptr<Voce> voce_;
};

AmbienteVoce* VoceReale::ambiente_ = nullptr;
QString VoceReale::mancanti_;
bool VoceReale::avviato_ = false;
QString VoceReale::errore_;

TEST_F(VoceReale, voicesListed_italianAndEnglishFound) {
    // espeak-ng's voices as the service lists them: the language rule's codes come from here.
    const std::vector<std::string> lingue = motore_->lingueDisponibili();
    EXPECT_GT(lingue.size(), 20u);
    EXPECT_EQ(MotoreSpeechd::codiceLingua({"it-IT"}, lingue), "it");
    // The service's own spelling of the code is kept.
    EXPECT_EQ(
        QString::fromStdString(MotoreSpeechd::codiceLingua({"en-US", "it-IT"}, lingue)).toLower(),
        QStringLiteral("en-us"));
    EXPECT_EQ(MotoreSpeechd::codiceLingua({"xx-XX", "it-IT"}, lingue), "it");
}

TEST_F(VoceReale, leggiThenFerma_speaksAndStopsTheSound) {
    EXPECT_FALSE(voce_->staParlando());
    const qint64 inizio = ambiente_->campioni();
    voce_->leggi(lungo);
    EXPECT_TRUE(voce_->staParlando()) << "true as soon as the text is handed over";
    ASSERT_TRUE(suonaDa(inizio, 10000)) << "no speech reached the sink";
    EXPECT_TRUE(voce_->staParlando());

    voce_->ferma();
    EXPECT_FALSE(voce_->staParlando());
    // Allow for the sound already in flight, then the sink must stay silent.
    QThread::msleep(400);
    EXPECT_LT(piccoPer(1500), soglia) << "sound went on after ferma";
    EXPECT_FALSE(voce_->staParlando());
}

TEST_F(VoceReale, secondLeggi_cutsTheFirst) {
    const qint64 inizio = ambiente_->campioni();
    voce_->leggi(lungo);
    ASSERT_TRUE(suonaDa(inizio, 10000));
    QElapsedTimer t;
    t.start();
    voce_->leggi(QStringLiteral("Ciao."));
    EXPECT_TRUE(voce_->staParlando());
    // The short text ends in a moment; the long one would have gone on for many seconds.
    ASSERT_TRUE(test::aspetta([&] { return !voce_->staParlando(); }, 8000));
    EXPECT_LT(t.elapsed(), 6000);
    QThread::msleep(400);
    EXPECT_LT(piccoPer(1500), soglia) << "the first text went on";
}

TEST_F(VoceReale, speechEndsByItself_staParlandoTurnsFalse) {
    const qint64 inizio = ambiente_->campioni();
    voce_->leggi(QStringLiteral("Ecco."));
    ASSERT_TRUE(suonaDa(inizio, 10000));
    EXPECT_TRUE(test::aspetta([&] { return !voce_->staParlando(); }, 8000));
}

TEST_F(VoceReale, emptyText_stopsAndSpeaksNothing) {
    const qint64 inizio = ambiente_->campioni();
    voce_->leggi(lungo);
    ASSERT_TRUE(suonaDa(inizio, 10000));
    voce_->leggi(QString());
    EXPECT_FALSE(voce_->staParlando());
    QThread::msleep(400);
    EXPECT_LT(piccoPer(1000), soglia);
}

}  // namespace
}  // namespace ciarlino
