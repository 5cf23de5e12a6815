#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "settings/avvio_al_login.h"
#include "settings/personaggio.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QPushButton;
class QTimer;

namespace ciarlino {

// The content of the settings window, three titled sections:
// - "Personaggio": the general choice and one preview button per character;
// - "Un personaggio diverso per ogni app": one choice per app seen, or a hint
//   while no app has been seen;
// - "Opzioni": the four switches of the settings and launch at login.
//
// Every control writes its setting at once. The general choice and the four
// switches follow the stored settings while the view is on screen (also when
// another process changes them); the per-app rows are working copies, reloaded
// each time the view is shown. Launch at login shows the real state of the
// login-start service after every change.
class ImpostazioniView final : public QWidget {
    Q_OBJECT
public:
    // How often the view compares its controls with the stored settings while
    // it is on screen, in milliseconds.
    static constexpr int intervalloSincronizzazioneMs = 500;

    ImpostazioniView(std::function<void(Personaggio)> anteprima,
                     std::unique_ptr<AvvioAlLogin> avvio, QWidget* parent = nullptr);
    ~ImpostazioniView() override;
    Q_DISABLE_COPY_MOVE(ImpostazioniView)

    // Reloads the apps seen and the per-app choices from the settings and
    // rebuilds their rows.
    void ricaricaApp();
    // Brings the general choice and the four switches in line with the stored
    // settings, writing nothing.
    void sincronizza();

    // The controls, for the window and its tests.
    QComboBox* sceltaGenerale() const { return scelta_; }
    const std::vector<QPushButton*>& pulsantiAnteprima() const { return anteprime_; }
    // The per-app pickers, in the order of the apps seen.
    const std::vector<QComboBox*>& sceltePerApp() const { return sceltePerApp_; }
    QCheckBox* interruttoreLeggi() const { return leggi_; }
    QCheckBox* interruttoreNascondi() const { return nascondi_; }
    QCheckBox* interruttore3D() const { return grafica3D_; }
    QCheckBox* interruttoreLog() const { return salvaLog_; }
    QCheckBox* interruttoreAvvio() const { return avvioAlLogin_; }

protected:
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

private:
    QGroupBox* creaSezionePersonaggio();
    QGroupBox* creaSezioneApp();
    QGroupBox* creaSezioneOpzioni();
    QCheckBox* creaInterruttore(const QString& testo, QWidget* genitore);
    QCheckBox* creaInterruttoreImpostazione(const QString& testo, const QString& chiave,
                                            QWidget* genitore);
    void cambiaAvvio(bool attivo);
    void sceltaPerApp(const QString& app, const QString& valore);

    std::function<void(Personaggio)> anteprima_;
    std::unique_ptr<AvvioAlLogin> avvio_;

    // Working copies of the per-app choices and of the apps seen.
    QMap<QString, QString> perApp_;
    QStringList appViste_;

    QComboBox* scelta_ = nullptr;
    std::vector<QPushButton*> anteprime_;
    QGroupBox* sezioneApp_ = nullptr;
    QWidget* righeApp_ = nullptr;
    std::vector<QComboBox*> sceltePerApp_;
    QCheckBox* leggi_ = nullptr;
    QCheckBox* nascondi_ = nullptr;
    QCheckBox* grafica3D_ = nullptr;
    QCheckBox* salvaLog_ = nullptr;
    QCheckBox* avvioAlLogin_ = nullptr;
    // The switches bound to a setting, with their keys.
    std::vector<std::pair<QCheckBox*, QString>> legati_;
    QTimer* sincronizzazione_ = nullptr;
};

}  // namespace ciarlino
