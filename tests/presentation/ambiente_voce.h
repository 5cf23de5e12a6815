#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace ciarlino::test {

// A private sound and speech set-up for one test process: PulseAudio with a null sink, parec
// recording that sink's monitor (16-bit mono, 16 kHz) into a file, and speech-dispatcher with
// espeak-ng on a private socket, speaking into that PulseAudio. Each process is started here
// and stopped by its pid when the set-up is destroyed. While it lives, SPEECHD_ADDRESS and
// PULSE_SERVER of this process point at it.
class AmbienteVoce final {
public:
    static constexpr int frequenza = 16000;

    AmbienteVoce();
    ~AmbienteVoce();
    Q_DISABLE_COPY_MOVE(AmbienteVoce)

    // The programs this needs that are not installed (empty: all there).
    static QString programmiMancanti();
    // Starts everything; false with the reason when something did not come up.
    bool avvia(QString* errore);

    // Samples recorded so far.
    qint64 campioni() const;
    // The largest absolute sample value in [da, a) (samples from the start of the recording).
    int picco(qint64 da, qint64 a) const;

private:
    bool attendiFile(const QString& percorso, int ms) const;
    void ferma(std::unique_ptr<QProcess>& p);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> pulse_;
    std::unique_ptr<QProcess> registratore_;
    std::unique_ptr<QProcess> speechd_;
    QString registrazione_;
    QByteArray vecchioSpeechd_;
    QByteArray vecchioPulse_;
};

}  // namespace ciarlino::test
