#include "settings/vista/impostazioni_view.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <optional>
#include <utility>

#include "comune/gui/emoji.h"
#include "comune/widgets/stile_emoji.h"
#include "settings/impostazioni.h"
#include "settings/vista/contrasto.h"
#include "settings/vista/log_settings_vista.h"

Q_LOGGING_CATEGORY(lcVista, "ciarlino.settings_vista", QtInfoMsg)

namespace ciarlino {
namespace {

// Preview buttons per row: eight side by side do not fit the window's width
// with their names whole.
constexpr int anteprimePerRiga = 4;
// The side of a preview button's emoji, in points: as tall as two lines of text.
constexpr int latoEmojiAnteprima = 22;

// The program's own notifications (the test notification) come under its name;
// a choice for them would only confuse.
const QString nomeProgramma = QStringLiteral("Ciarlino");

const QString testoSpiegazione = QStringLiteral(
    "Le app compaiono qui appena arriva la loro prima notifica. Se il sistema non indica da "
    "quale app arriva, vale la scelta generale.");

// A picker that takes the mouse wheel only while it has the focus: otherwise the
// wheel goes on to what holds it (the list scrolls) and no choice changes.
class SceltaConFuoco final : public QComboBox {
public:
    explicit SceltaConFuoco(QWidget* genitore) : QComboBox(genitore) {
        // Not focused by the wheel either.
        setFocusPolicy(Qt::StrongFocus);
        // The open list draws its entries' emoji in colour.
        setItemDelegate(new DelegatoEmoji(this));
    }

protected:
    void wheelEvent(QWheelEvent* evento) override {
        if (!hasFocus()) {
            evento->ignore();
            return;
        }
        QComboBox::wheelEvent(evento);
    }
};

// The entry of `combo` whose value is `valore`; -1 (nothing shown) when none is.
void mostraValore(QComboBox* combo, const QString& valore) {
    const QSignalBlocker blocco(combo);
    combo->setCurrentIndex(combo->findData(valore));
}

void nomina(QWidget* w, const QString& nome) { w->setAccessibleName(nome); }

// The apps in the order a reader looks for them: letters without regard to
// case, numbers by their value (App2 before App10). The stored list keeps its
// own order.
QStringList inOrdineDiLettura(QStringList app) {
    app.removeAll(nomeProgramma);
    QCollator confronto(QLocale(QLocale::Italian, QLocale::Italy));
    confronto.setNumericMode(true);
    confronto.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(app.begin(), app.end(), [&](const QString& a, const QString& b) {
        const int c = confronto.compare(a, b);
        return c != 0 ? c < 0 : a < b;
    });
    return app;
}

// `cartella`, or the nearest folder above it that exists.
QString cartellaEsistente(QString cartella) {
    while (!QFileInfo(cartella).isDir()) {
        const QString sopra = QFileInfo(cartella).path();
        if (sopra == cartella) break;
        cartella = sopra;
    }
    return cartella;
}

// The paths whose changes may mean that `file` changed: the file and, when it is a
// link, the file it points to, each with its folder. A write that replaces the file
// shows only in its folder (the watch on the old file ends with it); a folder not
// there yet is stood for by the nearest one above it, where its creation shows.
QStringList percorsiDaOsservare(const QString& file) {
    QStringList percorsi;
    const auto aggiungi = [&](const QString& percorso) {
        const QFileInfo info(percorso);
        if (info.exists() && !percorsi.contains(percorso)) percorsi << percorso;
        const QString cartella = cartellaEsistente(info.absolutePath());
        if (!percorsi.contains(cartella)) percorsi << cartella;
    };
    aggiungi(file);
    const QFileInfo info(file);
    if (info.isSymLink()) aggiungi(info.symLinkTarget());
    return percorsi;
}

QIcon iconaEmoji(const QString& simbolo) {
    QIcon icona;
    // Drawn at twice the size as well, for screens scaled by 2.
    for (const int scala : {1, 2}) {
        QImage immagine = Emoji::immagine(simbolo, latoEmojiAnteprima * scala);
        icona.addPixmap(QPixmap::fromImage(std::move(immagine)));
    }
    return icona;
}

}  // namespace

ImpostazioniView::ImpostazioniView(std::function<void(Personaggio)> anteprima,
                                   std::unique_ptr<AvvioAlLogin> avvio, QWidget* parent)
    : QWidget(parent), anteprima_(std::move(anteprima)), avvio_(std::move(avvio)) {
    Q_ASSERT(avvio_);
    perApp_ = Impostazioni::perApp();
    appViste_ = Impostazioni::appViste();

    // The options stay in view: only the list of apps grows, inside its section.
    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(creaSezionePersonaggio());
    colonna->addWidget(creaSezioneApp(), 1);
    colonna->addWidget(creaSezioneOpzioni());

    ricaricaApp();
    sincronizza();

    // Changes made elsewhere (the tray menu, another process writing the settings
    // file) show while the window is open, as the file changes: nothing runs
    // while it does not.
    osservatore_ = new QFileSystemWatcher(this);
    connect(osservatore_, &QFileSystemWatcher::fileChanged, this, &ImpostazioniView::fileCambiato);
    connect(osservatore_, &QFileSystemWatcher::directoryChanged, this,
            &ImpostazioniView::fileCambiato);
}

ImpostazioniView::~ImpostazioniView() = default;

QGroupBox* ImpostazioniView::creaSezionePersonaggio() {
    auto* sezione = new QGroupBox(QStringLiteral("Personaggio"), this);
    nomina(sezione, sezione->title());
    auto* forma = new QFormLayout;

    scelta_ = new SceltaConFuoco(sezione);
    for (const Personaggio p : tuttiIPersonaggi()) scelta_->addItem(etichetta(p), rawValue(p));
    scelta_->addItem(QStringLiteral("🎲 Casuale ogni volta"), Impostazioni::casuale);
    nomina(scelta_, QStringLiteral("Personaggio"));
    forma->addRow(QStringLiteral("Personaggio"), scelta_);
    connect(scelta_, &QComboBox::currentIndexChanged, this, [this](int indice) {
        if (indice < 0) return;
        Impostazioni::impostaTesto(Impostazioni::chiaveScelta,
                                   scelta_->itemData(indice).toString());
    });

    // Each button carries its character's name, so that eight buttons do not all
    // read "Anteprima"; the emoji is drawn large and in colour.
    auto* griglia = new QGridLayout;
    int i = 0;
    for (const Personaggio p : tuttiIPersonaggi()) {
        auto* pulsante = new QPushButton(nomeVisibile(p), sezione);
        pulsante->setIcon(iconaEmoji(emoji(p)));
        pulsante->setIconSize(QSize(latoEmojiAnteprima, latoEmojiAnteprima));
        const QString nome = QStringLiteral("Anteprima: ") + nomeVisibile(p);
        pulsante->setToolTip(nome);
        nomina(pulsante, nome);
        connect(pulsante, &QPushButton::clicked, this, [this, p] {
            if (anteprima_) anteprima_(p);
        });
        griglia->addWidget(pulsante, i / anteprimePerRiga, i % anteprimePerRiga);
        anteprime_.push_back(pulsante);
        ++i;
    }

    auto* colonna = new QVBoxLayout(sezione);
    colonna->addLayout(forma);
    auto* titoloAnteprime = new QLabel(QStringLiteral("Anteprima"), sezione);
    titoloAnteprime->setTextFormat(Qt::PlainText);
    colonna->addWidget(titoloAnteprime);
    colonna->addLayout(griglia);
    return sezione;
}

QGroupBox* ImpostazioniView::creaSezioneApp() {
    sezioneApp_ = new QGroupBox(QStringLiteral("Un personaggio diverso per ogni app"), this);
    nomina(sezioneApp_, sezioneApp_->title());
    auto* colonna = new QVBoxLayout(sezioneApp_);
    elenco_ = new QScrollArea(sezioneApp_);
    elenco_->setFrameShape(QFrame::NoFrame);
    elenco_->setWidgetResizable(true);
    elenco_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list is reached through its controls (it scrolls to the focused one),
    // never as a stop of its own that shows nothing.
    elenco_->setFocusPolicy(Qt::NoFocus);
    // The rows sit on the section itself, not on a field of their own.
    elenco_->viewport()->setAutoFillBackground(false);
    colonna->addWidget(elenco_);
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
    soloTitolo_ = creaInterruttoreImpostazione(
        QStringLiteral("Mostra solo app e titolo (il testo non si vede e non si legge)"),
        Impostazioni::chiaveSoloTitolo, sezione);
    iconaPropria_ = creaInterruttoreImpostazione(
        QStringLiteral("Mostra l'icona della notifica (se spenta: sempre la campanella)"),
        Impostazioni::chiaveIconaPropria, sezione);

    dimensione_ = new SceltaConFuoco(sezione);
    for (const int d : Impostazioni::dimensioni)
        dimensione_->addItem(QString::number(d) + QStringLiteral(" %"), QString::number(d));
    nomina(dimensione_, QStringLiteral("Dimensione"));
    connect(dimensione_, &QComboBox::currentIndexChanged, this, [this](int indice) {
        if (indice < 0) return;
        Impostazioni::d().impostaNumero(Impostazioni::chiaveDimensione,
                                        dimensione_->itemData(indice).toInt());
    });
    auto* forma = new QFormLayout;
    forma->addRow(QStringLiteral("Dimensione"), dimensione_);

    avvioAlLogin_ = creaInterruttore(QStringLiteral("Avvia Ciarlino all'accesso"), sezione);
    avvioAlLogin_->setChecked(avvio_->abilitato());
    connect(avvioAlLogin_, &QCheckBox::toggled, this, &ImpostazioniView::cambiaAvvio);

    for (QCheckBox* c :
         {leggi_, nascondi_, grafica3D_, salvaLog_, soloTitolo_, iconaPropria_, avvioAlLogin_})
        colonna->addWidget(c);
    colonna->addLayout(forma);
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

std::vector<QWidget*> RigaApp::celle() const {
    return {nome, scelta, dimentica, etichettaVoce, voce, silenziata};
}

RigaApp ImpostazioniView::creaRigaApp(const QString& app, QWidget* contenitore) {
    RigaApp riga;
    riga.app = app;

    riga.scelta = new SceltaConFuoco(contenitore);
    riga.scelta->addItem(QStringLiteral("Come la scelta generale"), Impostazioni::predefinito);
    for (const Personaggio p : tuttiIPersonaggi()) riga.scelta->addItem(etichetta(p), rawValue(p));
    riga.scelta->addItem(QStringLiteral("🎲 Casuale"), Impostazioni::casuale);
    nomina(riga.scelta, app);
    mostraValore(riga.scelta, perApp_.value(app, Impostazioni::predefinito));
    QComboBox* scelta = riga.scelta;
    connect(scelta, &QComboBox::currentIndexChanged, this, [this, scelta, app](int indice) {
        if (indice >= 0) sceltaPerApp(app, scelta->itemData(indice).toString());
    });

    riga.voce = new SceltaConFuoco(contenitore);
    riga.voce->addItem(QStringLiteral("Come la scelta generale"), Impostazioni::predefinito);
    riga.voce->addItem(QStringLiteral("Sì"), Impostazioni::voceSi);
    riga.voce->addItem(QStringLiteral("No"), Impostazioni::voceNo);
    nomina(riga.voce, QStringLiteral("Voce: ") + app);
    // A screen reader reads the picker by its label: which app's voice it is.
    riga.etichettaVoce = new QLabel(QStringLiteral("Voce"), contenitore);
    riga.etichettaVoce->setTextFormat(Qt::PlainText);
    riga.etichettaVoce->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    riga.etichettaVoce->setBuddy(riga.voce);
    nomina(riga.etichettaVoce, QStringLiteral("Voce: ") + app);
    mostraValore(riga.voce, Impostazioni::vocePerApp(app));
    QComboBox* voce = riga.voce;
    connect(voce, &QComboBox::currentIndexChanged, this, [voce, app](int indice) {
        if (indice >= 0) Impostazioni::impostaVocePerApp(app, voce->itemData(indice).toString());
    });

    riga.silenziata = new QCheckBox(QStringLiteral("Silenziata"), contenitore);
    nomina(riga.silenziata, QStringLiteral("Silenziata: ") + app);
    riga.silenziata->setChecked(Impostazioni::silenziata(app));
    connect(riga.silenziata, &QCheckBox::toggled, this,
            [app](bool si) { Impostazioni::impostaSilenziata(app, si); });

    // App names come from notifications: shown as they are, never as markup, and
    // never as a keyboard shortcut (a label with a buddy takes "&x" for Alt+X).
    riga.nome =
        new QLabel(QString(app).replace(QLatin1Char('&'), QStringLiteral("&&")), contenitore);
    riga.nome->setTextFormat(Qt::PlainText);
    riga.nome->setBuddy(riga.scelta);

    riga.dimentica = new QPushButton(QStringLiteral("Dimentica"), contenitore);
    const QString nome = QStringLiteral("Dimentica: ") + app;
    riga.dimentica->setToolTip(nome);
    nomina(riga.dimentica, nome);
    // Queued: the row, this button with it, is made anew.
    connect(
        riga.dimentica, &QPushButton::clicked, this, [this, app] { dimentica(app); },
        Qt::QueuedConnection);
    return riga;
}

void ImpostazioniView::ricaricaApp() {
    appViste_ = Impostazioni::appViste();
    perApp_ = Impostazioni::perApp();

    // The rows are made anew in one container, so nothing of the old list is left.
    const int scorrimento = elenco_->verticalScrollBar()->value();
    delete elenco_->takeWidget();
    righe_.clear();
    sceltePerApp_.clear();
    spiegazione_ = nullptr;
    righeApp_ = new QWidget;

    const QStringList mostrate = inOrdineDiLettura(appViste_);
    if (mostrate.isEmpty()) {
        auto* colonna = new QVBoxLayout(righeApp_);
        colonna->setContentsMargins(0, 0, 0, 0);
        spiegazione_ = new QLabel(testoSpiegazione, righeApp_);
        spiegazione_->setTextFormat(Qt::PlainText);
        spiegazione_->setWordWrap(true);
        QFont carattere = spiegazione_->font();
        carattere.setPointSizeF(carattere.pointSizeF() * 0.92);
        spiegazione_->setFont(carattere);
        tingiSpiegazione();
        colonna->addWidget(spiegazione_);
        colonna->addStretch(1);
    } else {
        auto* griglia = new QGridLayout(righeApp_);
        griglia->setContentsMargins(0, 0, 0, 0);
        for (const QString& app : mostrate) {
            righe_.push_back(creaRigaApp(app, righeApp_));
            const RigaApp& riga = righe_.back();
            const int r = 2 * (int(righe_.size()) - 1);
            griglia->addWidget(riga.nome, r, 0);
            griglia->addWidget(riga.scelta, r, 1);
            griglia->addWidget(riga.dimentica, r, 2);
            griglia->addWidget(riga.etichettaVoce, r + 1, 0);
            griglia->addWidget(riga.voce, r + 1, 1);
            griglia->addWidget(riga.silenziata, r + 1, 2);
            // A little air between one app and the next.
            if (r > 0) griglia->setRowMinimumHeight(r - 1, riga.scelta->sizeHint().height() + 6);
            sceltePerApp_.push_back(riga.scelta);
        }
        // The pickers take the width the names and buttons leave.
        griglia->setColumnStretch(1, 1);
        griglia->setRowStretch(2 * int(righe_.size()), 1);
    }
    elenco_->setWidget(righeApp_);
    elenco_->verticalScrollBar()->setValue(scorrimento);
    ordinaTab();
}

void ImpostazioniView::ordinaTab() {
    std::vector<QWidget*> catena{scelta_};
    catena.insert(catena.end(), anteprime_.begin(), anteprime_.end());
    for (const RigaApp& riga : righe_)
        for (QWidget* cella : riga.celle())
            if (cella->focusPolicy() & Qt::TabFocus) catena.push_back(cella);
    for (QCheckBox* c :
         {leggi_, nascondi_, grafica3D_, salvaLog_, soloTitolo_, iconaPropria_, avvioAlLogin_})
        catena.push_back(c);
    catena.push_back(dimensione_);
    for (size_t i = 1; i < catena.size(); ++i) QWidget::setTabOrder(catena[i - 1], catena[i]);
}

void ImpostazioniView::tingiSpiegazione() {
    if (!spiegazione_) return;
    // Secondary text: dimmed, yet as readable as text must be (the placeholder
    // colour is too pale), in light and dark palettes alike.
    const QPalette fonte = palette();
    QPalette tavolozza = spiegazione_->palette();
    for (const auto gruppo : {QPalette::Active, QPalette::Inactive}) {
        tavolozza.setColor(gruppo, QPalette::WindowText,
                           Contrasto::tintaSecondaria(fonte.color(gruppo, QPalette::WindowText),
                                                      fonte.color(gruppo, QPalette::Window)));
    }
    spiegazione_->setPalette(tavolozza);
}

void ImpostazioniView::sceltaPerApp(const QString& app, const QString& valore) {
    // "predefinito" is stored as well: an app's entry, once written, stays.
    perApp_.insert(app, valore);
    Impostazioni::impostaPerApp(perApp_);
}

void ImpostazioniView::dimentica(const QString& app) {
    // The stored lists, not the working copies: an app seen meanwhile stays.
    QStringList viste = Impostazioni::appViste();
    if (viste.removeAll(app) > 0) Impostazioni::impostaAppViste(viste);
    QMap<QString, QString> scelte = Impostazioni::perApp();
    if (scelte.remove(app) > 0) Impostazioni::impostaPerApp(scelte);
    Impostazioni::dimenticaApp(app);

    const auto tolta =
        std::find_if(righe_.begin(), righe_.end(), [&](const RigaApp& r) { return r.app == app; });
    const qsizetype posto = tolta == righe_.end() ? 0 : tolta - righe_.begin();
    ricaricaApp();
    // The focus goes to the row that took the forgotten one's place, or the
    // one above it; with no row left, to the first option.
    if (righe_.empty())
        leggi_->setFocus(Qt::TabFocusReason);
    else
        righe_[std::min<size_t>(posto, righe_.size() - 1)].dimentica->setFocus(Qt::TabFocusReason);
}

void ImpostazioniView::sincronizza() {
    const QString scelta =
        Impostazioni::testo(Impostazioni::chiaveScelta).value_or(rawValue(Personaggio::dino));
    if (scelta_->currentData().toString() != scelta || scelta_->currentIndex() < 0)
        mostraValore(scelta_, scelta);
    const int dimensione = Impostazioni::dimensione();
    if (dimensione_->currentData().toInt() != dimensione || dimensione_->currentIndex() < 0)
        mostraValore(dimensione_, QString::number(dimensione));
    for (const auto& [interruttore, chiave] : legati_) {
        const bool valore = Impostazioni::booleano(chiave);
        if (interruttore->isChecked() == valore) continue;
        const QSignalBlocker blocco(interruttore);
        interruttore->setChecked(valore);
    }
}

void ImpostazioniView::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::PaletteChange) tingiSpiegazione();
}

void ImpostazioniView::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (evento->spontaneous()) return;
    ricaricaApp();
    osserva(true);
    sincronizza();
}

void ImpostazioniView::hideEvent(QHideEvent* evento) {
    QWidget::hideEvent(evento);
    if (evento->spontaneous()) return;
    osserva(false);
}

void ImpostazioniView::osserva(bool attivo) {
    const QString file = Impostazioni::d().fileDaOsservare();
    const QStringList voluti =
        attivo && !file.isEmpty() ? percorsiDaOsservare(file) : QStringList{};
    QStringList via;
    for (const QString& p : osservatore_->files() + osservatore_->directories())
        if (!voluti.contains(p)) via << p;
    if (!via.isEmpty()) osservatore_->removePaths(via);
    QStringList nuovi;
    for (const QString& p : voluti)
        if (!osservatore_->files().contains(p) && !osservatore_->directories().contains(p))
            nuovi << p;
    if (!nuovi.isEmpty()) osservatore_->addPaths(nuovi);
}

void ImpostazioniView::fileCambiato() {
    // The file may have been replaced, or its folder made: the watch follows first.
    osserva(true);
    sincronizza();
}

}  // namespace ciarlino
