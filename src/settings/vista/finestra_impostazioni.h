#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "settings/avvio_al_login.h"
#include "settings/personaggio.h"

class QFocusFrame;

namespace ciarlino {

class ImpostazioniView;

// The settings window: 520 × 640, titled "Ciarlino — Impostazioni", holding the
// settings view. Closing only hides it, so it can be kept and shown again;
// Ctrl+W closes it and Ctrl+Q quits the application.
class FinestraImpostazioni final : public QWidget {
    Q_OBJECT
public:
    // `anteprima` is called by the preview buttons with their character.
    // `avvio` is the login-start service; when none is given, the desktop's
    // autostart entry for this program.
    explicit FinestraImpostazioni(std::function<void(Personaggio)> anteprima,
                                  QWidget* parent = nullptr,
                                  std::unique_ptr<AvvioAlLogin> avvio = nullptr);
    ~FinestraImpostazioni() override;
    Q_DISABLE_COPY_MOVE(FinestraImpostazioni)

    // Shows the window with the per-app rows reloaded from the settings, raises
    // it and gives it the focus. Also when it is already showing.
    void mostra();

    ImpostazioniView& vista() { return *vista_; }

private:
    ImpostazioniView* vista_;
    // Drawn around whichever control of the window has the focus.
    QFocusFrame* cornice_;
};

}  // namespace ciarlino
