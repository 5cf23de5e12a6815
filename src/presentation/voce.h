#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ciarlino {

// A speech engine as the voice uses it. Calls come from the UI thread and return at once;
// the engine speaks in the background.
class MotoreVoce {
public:
    virtual ~MotoreVoce() = default;
    // Stops at once whatever is being spoken or is queued; nothing when silent.
    virtual void ferma() = 0;
    // Starts speaking `testo` (never empty) with the first language of `lingue` (language tags
    // such as "it-IT", most wanted first) for which the engine has a voice, else its default
    // voice; at its default rate and at `tono` times its normal pitch.
    virtual void parla(const QString& testo, const QStringList& lingue, double tono) = 0;
    // True from `parla` until the speech has ended or was stopped; false when the engine cannot
    // speak at all.
    virtual bool staParlando() const = 0;
    // Whether the newest text has reached the speech service (it speaks, or has it queued);
    // false while it still waits to be handed over, for instance to a service that does not
    // answer. Engines that hand texts over at once need not say.
    virtual bool haIniziato() const { return staParlando(); }
};

// Reads texts aloud, one at a time: a new text cuts off the one being spoken. The program
// makes one, on the engine it chooses, and hands it to its scenes.
class Voce final {
public:
    // The user's preferred languages, most preferred first.
    using Lingue = std::function<QStringList()>;

    explicit Voce(std::unique_ptr<MotoreVoce> motore, Lingue lingue = &lingueDiSistema);
    ~Voce();
    Q_DISABLE_COPY_MOVE(Voce)

    // Stops the current speech, then speaks `testo` unchanged (an empty text only stops).
    // Language: the first preferred language, "it-IT" when there is none or the engine has no
    // voice for it, else the engine's default voice. Pitch 1.25 times normal, default rate.
    void leggi(const QString& testo);
    // Stops speaking at once.
    void ferma();
    // Whether speech is running or queued.
    bool staParlando() const;
    // Whether the newest text has reached the speech service (see MotoreVoce::haIniziato).
    bool haIniziato() const;
    // True the first time it is asked only: the scenes say once per voice that it did not
    // answer in time.
    bool primoSilenzio();

    // The languages to try for a list of preferred ones: the first preferred, then "it-IT".
    static QStringList lingueDaProvare(const QStringList& preferite);
    // QLocale::system().uiLanguages() (from LANGUAGE, LC_ALL, LANG).
    static QStringList lingueDiSistema();

    static constexpr double tono = 1.25;

private:
    std::unique_ptr<MotoreVoce> motore_;
    Lingue lingue_;
    bool silenzioDetto_ = false;
};

}  // namespace ciarlino
