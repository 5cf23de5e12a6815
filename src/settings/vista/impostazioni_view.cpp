#include "settings/vista/impostazioni_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "settings/impostazioni.h"

Q_LOGGING_CATEGORY(lcVista, "ciarlino.settings_vista")

namespace ciarlino {
namespace {

// Preview buttons per row: eight side by side do not fit the window's width
// with their titles whole.
constexpr int anteprimePerRiga = 4;

const QString testoSpiegazione = QStringLiteral(
    "Le app compaiono qui appena arriva la loro prima notifica. Se il sistema non indica da "
    "quale app arriva, vale la scelta generale.");

// The entry of `combo` whose value is `valore`; -1 (nothing shown) when none is.
void mostraValore(QComboBox* combo, const QString& valore) {
    const QSignalBlocker blocco(combo);
    combo->setCurrentIndex(combo->findData(valore));
}

void nomina(QWidget* w, const QString& nome) { w->setAccessibleName(nome); }

}  // namespace

ImpostazioniView::ImpostazioniView(std::function<void(Personaggio)> anteprima,
                                   std::unique_ptr<AvvioAlLogin> avvio, QWidget* parent)
    : QWidget(parent), anteprima_(std::move(anteprima)), avvio_(std::move(avvio)) {
    Q_ASSERT(avvio_);
    perApp_ = Impostazioni::perApp();
    appViste_ = Impostazioni::appViste();

    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(creaSezionePersonaggio());
    colonna->addWidget(creaSezioneApp());
    colonna->addWidget(creaSezioneOpzioni());
    colonna->addStretch(1);

    ricaricaApp();
    sincronizza();

    // Changes made elsewhere (the tray menu, another process writing the settings
    // file) show while the window is open; a check costs one stat of the file.
    sincronizzazione_ = new QTimer(this);
    sincronizzazione_->setInterval(intervalloSincronizzazioneMs);
    connect(sincronizzazione_, &QTimer::timeout, this, &ImpostazioniView::sincronizza);
}

ImpostazioniView::~ImpostazioniView() = default;

QGroupBox* ImpostazioniView::creaSezionePersonaggio() {
    auto* sezione = new QGroupBox(QStringLiteral("Personaggio"), this);
    nomina(sezione, sezione->title());
    auto* forma = new QFormLayout;

    scelta_ = new QComboBox(sezione);
    for (const Personaggio p : tuttiIPersonaggi()) scelta_->addItem(etichetta(p), rawValue(p));
    scelta_->addItem(QStringLiteral("🎲 Casuale ogni volta"), Impostazioni::casuale);
    nomina(scelta_, QStringLiteral("Personaggio"));
    forma->addRow(QStringLiteral("Personaggio"), scelta_);
    connect(scelta_, &QComboBox::currentIndexChanged, this, [this](int indice) {
        if (indice < 0) return;
        Impostazioni::impostaTesto(Impostazioni::chiaveScelta,
                                   scelta_->itemData(indice).toString());
    });

    auto* griglia = new QGridLayout;
    int i = 0;
    for (const Personaggio p : tuttiIPersonaggi()) {
        auto* pulsante = new QPushButton(emoji(p) + QStringLiteral(" Anteprima"), sezione);
        nomina(pulsante, pulsante->text());
        connect(pulsante, &QPushButton::clicked, this, [this, p] {
            if (anteprima_) anteprima_(p);
        });
        griglia->addWidget(pulsante, i / anteprimePerRiga, i % anteprimePerRiga);
        anteprime_.push_back(pulsante);
        ++i;
    }

    auto* colonna = new QVBoxLayout(sezione);
    colonna->addLayout(forma);
    colonna->addLayout(griglia);
    return sezione;
}

QGroupBox* ImpostazioniView::creaSezioneApp() {
    sezioneApp_ = new QGroupBox(QStringLiteral("Un personaggio diverso per ogni app"), this);
    nomina(sezioneApp_, sezioneApp_->title());
    new QVBoxLayout(sezioneApp_);
    return sezioneApp_;
}

QGroupBox* ImpostazioniView::creaSezioneOpzioni() {
    auto* sezione = new QGroupBox(QStringLiteral("Opzioni"), this);
    nomina(sezione, sezione->title());
    auto* colonna = new QVBoxLayout(sezione);

    leggi_ = creaInterruttoreImpostazione(QStringLiteral("Leggi i messaggi a voce"),
                                          Impostazioni::chiaveLeggi, sezione);
    nascondi_ =
        creaInterruttoreImpostazione(QStringLiteral("Nascondi il banner originale del sistema"),
                                     Impostazioni::chiaveNascondi, sezione);
    grafica3D_ = creaInterruttoreImpostazione(
        QStringLiteral("Grafica 3D (se spenta: dinosauro 2D)"), Impostazioni::chiave3D, sezione);
    salvaLog_ = creaInterruttoreImpostazione(
        QStringLiteral(
            "Salva un log di diagnostica in Download (contiene i testi delle notifiche)"),
        Impostazioni::chiaveLog, sezione);

    avvioAlLogin_ = creaInterruttore(QStringLiteral("Avvia Ciarlino all'accesso"), sezione);
    avvioAlLogin_->setChecked(avvio_->abilitato());
    connect(avvioAlLogin_, &QCheckBox::toggled, this, &ImpostazioniView::cambiaAvvio);

    for (QCheckBox* c : {leggi_, nascondi_, grafica3D_, salvaLog_, avvioAlLogin_})
        colonna->addWidget(c);
    return sezione;
}

QCheckBox* ImpostazioniView::creaInterruttore(const QString& testo, QWidget* genitore) {
    auto* interruttore = new QCheckBox(testo, genitore);
    nomina(interruttore, testo);
    return interruttore;
}

QCheckBox* ImpostazioniView::creaInterruttoreImpostazione(const QString& testo,
                                                          const QString& chiave,
                                                          QWidget* genitore) {
    QCheckBox* interruttore = creaInterruttore(testo, genitore);
    connect(interruttore, &QCheckBox::toggled, this,
            [chiave](bool attivo) { Impostazioni::impostaBooleano(chiave, attivo); });
    legati_.emplace_back(interruttore, chiave);
    return interruttore;
}

void ImpostazioniView::cambiaAvvio(bool attivo) {
    const bool riuscito = attivo ? avvio_->abilita() : avvio_->disabilita();
    // A change that failed leaves the switch on what is really set.
    const bool stato = riuscito ? attivo : avvio_->abilitato();
    if (!riuscito) qCInfo(lcVista) << "login start not changed; it is" << stato;
    const QSignalBlocker blocco(avvioAlLogin_);
    avvioAlLogin_->setChecked(stato);
}

void ImpostazioniView::ricaricaApp() {
    appViste_ = Impostazioni::appViste();
    perApp_ = Impostazioni::perApp();

    // The rows are made anew in one container, so nothing of the old list is left.
    delete righeApp_;
    sceltePerApp_.clear();
    righeApp_ = new QWidget(sezioneApp_);
    sezioneApp_->layout()->addWidget(righeApp_);

    if (appViste_.isEmpty()) {
        auto* colonna = new QVBoxLayout(righeApp_);
        colonna->setContentsMargins(0, 0, 0, 0);
        auto* spiegazione = new QLabel(testoSpiegazione, righeApp_);
        spiegazione->setTextFormat(Qt::PlainText);
        spiegazione->setWordWrap(true);
        QFont carattere = spiegazione->font();
        carattere.setPointSizeF(carattere.pointSizeF() * 0.92);
        spiegazione->setFont(carattere);
        // Secondary text: dimmed, yet readable (the placeholder colour is too pale).
        QPalette tavolozza = spiegazione->palette();
        const QColor testo = tavolozza.color(QPalette::WindowText);
        const QColor fondo = tavolozza.color(QPalette::Window);
        const auto misto = [](int a, int b) { return (a * 6 + b * 4) / 10; };
        tavolozza.setColor(QPalette::WindowText, QColor(misto(testo.red(), fondo.red()),
                                                        misto(testo.green(), fondo.green()),
                                                        misto(testo.blue(), fondo.blue())));
        spiegazione->setPalette(tavolozza);
        colonna->addWidget(spiegazione);
        return;
    }

    auto* forma = new QFormLayout(righeApp_);
    forma->setContentsMargins(0, 0, 0, 0);
    for (const QString& app : std::as_const(appViste_)) {
        auto* combo = new QComboBox(righeApp_);
        combo->addItem(QStringLiteral("Come la scelta generale"), Impostazioni::predefinito);
        for (const Personaggio p : tuttiIPersonaggi()) combo->addItem(etichetta(p), rawValue(p));
        combo->addItem(QStringLiteral("🎲 Casuale"), Impostazioni::casuale);
        nomina(combo, app);
        mostraValore(combo, perApp_.value(app, Impostazioni::predefinito));
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, app](int indice) {
            if (indice >= 0) sceltaPerApp(app, combo->itemData(indice).toString());
        });

        // App names come from notifications: shown as they are, never as markup.
        auto* nome = new QLabel(app, righeApp_);
        nome->setTextFormat(Qt::PlainText);
        nome->setBuddy(combo);
        forma->addRow(nome, combo);
        sceltePerApp_.push_back(combo);
    }
}

void ImpostazioniView::sceltaPerApp(const QString& app, const QString& valore) {
    // "predefinito" is stored as well: an app's entry, once written, stays.
    perApp_.insert(app, valore);
    Impostazioni::impostaPerApp(perApp_);
}

void ImpostazioniView::sincronizza() {
    const QString scelta =
        Impostazioni::testo(Impostazioni::chiaveScelta).value_or(rawValue(Personaggio::dino));
    if (scelta_->currentData().toString() != scelta || scelta_->currentIndex() < 0)
        mostraValore(scelta_, scelta);
    for (const auto& [interruttore, chiave] : legati_) {
        const bool valore = Impostazioni::booleano(chiave);
        if (interruttore->isChecked() == valore) continue;
        const QSignalBlocker blocco(interruttore);
        interruttore->setChecked(valore);
    }
}

void ImpostazioniView::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (evento->spontaneous()) return;
    ricaricaApp();
    sincronizza();
    sincronizzazione_->start();
}

void ImpostazioniView::hideEvent(QHideEvent* evento) {
    QWidget::hideEvent(evento);
    if (evento->spontaneous()) return;
    sincronizzazione_->stop();
}

}  // namespace ciarlino
