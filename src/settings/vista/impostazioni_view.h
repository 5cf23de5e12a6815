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
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QFileSystemWatcher;

namespace ciarlino {

// One row of the per-app list: the app's name and its controls, on two lines
// (the character and Dimentica, then "Voce" with its picker and the mute switch).
// The rows share one grid, so that every row's controls line up.
struct RigaApp {
    QString app;
    QLabel* nome = nullptr;
    QComboBox* scelta = nullptr;       // the character the app's notifications get
    QLabel* etichettaVoce = nullptr;   // "Voce", the label a screen reader reads for it
    QComboBox* voce = nullptr;         // reading aloud: as the general switch, yes or no
    QCheckBox* silenziata = nullptr;   // never played, the banner left to the system
    QPushButton* dimentica = nullptr;  // forgets the app and its choices

    // The row's widgets in their Tab order: top line, then bottom line, left to right.
    std::vector<QWidget*> celle() const;
};

// The content of the settings window, three titled sections:
// - "Personaggio": the general choice and one preview button per character;
// - "Un personaggio diverso per ogni app": one row per app seen (sorted as a
//   reader expects, the program's own notifications left out), scrolling inside
//   the section, or a hint while no app has been seen;
// - "Opzioni": the switches of the settings, the size of the scene and launch
//   at login.
//
// The pickers take the mouse wheel only when they have the focus, so a wheel
// passing over them scrolls the list instead of changing a choice. Tab walks the
// controls in the order they are seen, top to bottom and left to right.
//
// Every control writes its setting at once. The general choice, the size and the
// switches follow the stored settings while the view is on screen (also when
// another process changes them); the per-app rows are working copies, reloaded
// each time the view is shown. Launch at login shows the real state of the
// login-start service after every change.
class ImpostazioniView final : public QWidget {
    Q_OBJECT
public:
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
    // The per-app rows and their pickers, in the order shown.
    const std::vector<RigaApp>& righeApp() const { return righe_; }
    const std::vector<QComboBox*>& sceltePerApp() const { return sceltePerApp_; }
    QScrollArea* elencoApp() const { return elenco_; }
    QCheckBox* interruttoreLeggi() const { return leggi_; }
    QCheckBox* interruttoreNascondi() const { return nascondi_; }
    QCheckBox* interruttore3D() const { return grafica3D_; }
    QCheckBox* interruttoreLog() const { return salvaLog_; }
    QCheckBox* interruttoreSoloTitolo() const { return soloTitolo_; }
    QCheckBox* interruttoreIcona() const { return iconaPropria_; }
    QComboBox* sceltaDimensione() const { return dimensione_; }
    QCheckBox* interruttoreAvvio() const { return avvioAlLogin_; }

protected:
    void changeEvent(QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

private:
    QGroupBox* creaSezionePersonaggio();
    QGroupBox* creaSezioneApp();
    QGroupBox* creaSezioneOpzioni();
    QCheckBox* creaInterruttore(const QString& testo, QWidget* genitore);
    QCheckBox* creaInterruttoreImpostazione(const QString& testo, const QString& chiave,
                                            QWidget* genitore);
    RigaApp creaRigaApp(const QString& app, QWidget* contenitore);
    void cambiaAvvio(bool attivo);
    void sceltaPerApp(const QString& app, const QString& valore);
    void dimentica(const QString& app);
    void ordinaTab();
    void tingiSpiegazione();
    // Watches the settings file (when the settings live in one) and the folders
    // its replacement shows in, dropping paths no longer wanted; `attivo` false
    // stops watching.
    void osserva(bool attivo);
    void fileCambiato();

    std::function<void(Personaggio)> anteprima_;
    std::unique_ptr<AvvioAlLogin> avvio_;

    // Working copies of the per-app choices and of the apps seen.
    QMap<QString, QString> perApp_;
    QStringList appViste_;

    QComboBox* scelta_ = nullptr;
    std::vector<QPushButton*> anteprime_;
    QGroupBox* sezioneApp_ = nullptr;
    QScrollArea* elenco_ = nullptr;
    QWidget* righeApp_ = nullptr;
    QLabel* spiegazione_ = nullptr;
    std::vector<RigaApp> righe_;
    std::vector<QComboBox*> sceltePerApp_;
    QCheckBox* leggi_ = nullptr;
    QCheckBox* nascondi_ = nullptr;
    QCheckBox* grafica3D_ = nullptr;
    QCheckBox* salvaLog_ = nullptr;
    QCheckBox* soloTitolo_ = nullptr;
    QCheckBox* iconaPropria_ = nullptr;
    QComboBox* dimensione_ = nullptr;
    QCheckBox* avvioAlLogin_ = nullptr;
    // The switches bound to a setting, with their keys.
    std::vector<std::pair<QCheckBox*, QString>> legati_;
    // Notices changes of the settings file while the view is on screen.
    QFileSystemWatcher* osservatore_ = nullptr;
};

}  // namespace ciarlino
