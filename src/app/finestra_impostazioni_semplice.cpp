// The settings window while the settings library is not part of the build: a
// titled window with the preview buttons, so that the shell's commands and the
// single-instance hand-over have a real window to bring forward.
#include <QPushButton>
#include <QVBoxLayout>

#include "app/finestra_impostazioni_app.h"

namespace ciarlino {

std::unique_ptr<QWidget> creaFinestraImpostazioni(std::function<void(Personaggio)> anteprima) {
    auto finestra = std::make_unique<QWidget>();
    finestra->setWindowTitle(QStringLiteral("Ciarlino — Impostazioni"));
    finestra->setFixedSize(520, 640);
    auto* colonna = new QVBoxLayout(finestra.get());
    for (Personaggio p : tuttiIPersonaggi()) {
        auto* pulsante = new QPushButton(emoji(p) + QStringLiteral(" Anteprima"), finestra.get());
        QObject::connect(pulsante, &QPushButton::clicked, finestra.get(),
                         [anteprima, p] { anteprima(p); });
        colonna->addWidget(pulsante);
    }
    colonna->addStretch();
    return finestra;
}

void mostraFinestraImpostazioni(QWidget& finestra) {
    finestra.show();
    finestra.raise();
    finestra.activateWindow();
}

}  // namespace ciarlino
