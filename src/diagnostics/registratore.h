#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "comune/orologio.h"
#include "comune/pianificatore.h"
#include "intake/accessibilita.h"

namespace ciarlino {

// A 25-second recording of the notification centre's non-widget windows: every
// 0.3 s it describes them, keeps each distinct window block with the time it was
// first seen, and at the end writes them all to one file, replacing it. A
// recorder destroyed before its end writes nothing.
//
// It also lists the notifications it is told of while it runs (annota), with their time,
// app, title and whether their banner was closed: a banner that is hidden at once is gone
// from the windows before a step can describe it, and the list still shows it.
class Registratore final {
public:
    // The source must outlive the recorder. percorso is the file written at the
    // end (by default the download folder's "Ciarlino-diagnostica.txt"). The steps are
    // booked on pianificatore (which must outlive the recorder), or on the event loop's
    // timers when it is null.
    explicit Registratore(Accessibilita& sorgente, Orologio orologio = orologioDiSistema(),
                          QString percorso = percorsoPredefinito(),
                          Pianificatore* pianificatore = nullptr);
    ~Registratore();
    Q_DISABLE_COPY_MOVE(Registratore)

    // Writes the header and starts the 0.3 s steps.
    void avvia();
    // One step. Run by the scheduler; a test clock may drive it directly.
    void passo();
    // Whether the recording has ended (the file was written, or its write was tried).
    bool finita() const { return finita_; }
    // The whole seconds left until the end (0 once it has ended).
    int secondiRimasti() const;
    // One notification seen now; ignored once the recording has ended.
    void annota(const std::optional<QString>& app, const QString& titolo, bool chiusa);
    // Called once at the end, with whether the file was written.
    std::function<void(bool scritto)> allaFine;
    const QString& percorso() const { return percorso_; }

    static QString percorsoPredefinito();

private:
    Accessibilita& sorgente_;
    Orologio orologio_;
    QString percorso_;
    PianificatoreScelto pianificatore_;
    Ripetizione timer;
    QSet<QString> visti;
    QStringList uscita;
    QStringList notifiche_;  // the lines of the notifications told of
    double inizio;
    bool finita_ = false;
};

}  // namespace ciarlino
